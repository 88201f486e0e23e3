#pragma once

#include "Tovra/Popups/SearchBarDefaults.h"
#include "Tovra/Popups/SearchBarTableView.h"
#include "TovraApi/UI/SearchBarDelegate.h"
#include "TovraApi/UI/SearchBarItemProvider.h"
#include "TovraApi/UI/SearchBarPresentation.h"
#include "TovraApi/UI/TovraWindowController.h"

#include <QRect>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QFrame;
class QKeyEvent;
class QProgressBar;

namespace tovra {

class SearchBarQueryField;
class WindowContext;

// The floating search bar over a main window: a query field, the results below it and a busy indicator.
// What it searches, how rows look and what a chosen row does come from the provider, the presentation and
// the delegate. Each opening is a new bar; it lives while its window is open.
class SearchBarWindowController final : public TovraWindowController, private SearchBarTableSource {
public:
    struct Result {
        SearchBarQuery query;
        std::vector<std::shared_ptr<SearchBarItem>> items;
        bool isLoadingComplete = true;
    };
    struct Options {
        std::string title = "Search";
        bool useFixedTheme = false;
        std::shared_ptr<SearchBarItemProvider> provider;
        std::shared_ptr<SearchBarPresentation> presentation;
        std::shared_ptr<SearchBarDelegate> delegate;
        std::optional<SearchBarDefaults> defaults;
    };

    SearchBarWindowController();
    ~SearchBarWindowController() override;

    // Makes the bar, places it over mainWindow (may be null), fills it and shows it.
    static std::shared_ptr<SearchBarWindowController> open(Options options, QWidget* mainWindow);

    SearchBarQuery query() const;
    void search(const SearchBarQuery& query);
    // Takes a delivery: the shown result, whatever query it answers. A row the user picked stays selected
    // while its item is listed (none is when it is not); after the query changed the first row is
    // selected; the rows the bar opened with stay unselected until then. A selection never passes to
    // another item because the list changed under it.
    void setResult(Result result);
    const Result& result() const { return m_result; }
    void reloadResults(bool full);
    // Width and position from the main window's frame; the top edge stays and the bar grows down.
    void place(const QRect& mainFrame);
    double maxTableHeight() const { return m_maxTableHeight; }
    void setQuery(const SearchBarQuery& query, bool selectAll);
    void selectRow(int index);
    void completeSelected();
    void chooseSelected();
    // Up, Down, Escape, Return/Enter and Tab; answers whether the key was taken.
    bool handleKey(const QKeyEvent& event);
    // Alt going down or up: redraws the rows when Alt is or was held.
    void modifiersChanged(Qt::KeyboardModifiers modifiers);
    void close();

    SearchBarQueryField* queryField() const { return m_queryField; }
    SearchBarTableView* tableView() const { return m_tableView; }
    bool isBusy() const;
    int busyStarts() const { return m_busyStarts; }

private:
    friend class SearchBarWindow;

    void setUp(const Options& options);
    void windowClosing();
    int numberOfRows() const override;
    double heightOfRow(int row) const override;
    std::string viewIdentifierOfRow(int row) const override;
    std::unique_ptr<QWidget> makeViewForRow(int row) override;
    void configureView(QWidget& view, int row) override;
    void rowSelected(int row);
    // The user typed, or a completion replaced the query: its best match is selected from now on.
    void queryChanged();
    void selectForResult();

    std::shared_ptr<SearchBarItemProvider> m_provider;
    std::shared_ptr<SearchBarPresentation> m_presentation;
    std::shared_ptr<SearchBarDelegate> m_delegate;
    Result m_result;
    double m_maxTableHeight = 300;
    std::optional<Qt::KeyboardModifiers> m_previousModifiers;
    bool m_closed = false;
    int m_busyStarts = 0;
    // The item of the selected row; the item the user picked (with the keys, the pointer, or the row the
    // bar opened on), kept across deliveries until the query changes.
    std::shared_ptr<SearchBarItem> m_selectedItem;
    std::shared_ptr<SearchBarItem> m_picked;
    bool m_queryChanged = false;
    bool m_selectingForResult = false;
    // The view identifiers of the rows as last laid out: a row of another kind needs its own height.
    std::vector<std::string> m_rowKinds;

    QFrame* m_queryFrame = nullptr;
    SearchBarQueryField* m_queryField = nullptr;
    SearchBarTableView* m_tableView = nullptr;
    QProgressBar* m_progress = nullptr;
};

// Opens a new search bar over the window.
void showSearchBar(const std::string& title, bool useFixedTheme,
                   std::shared_ptr<SearchBarItemProvider> provider,
                   std::shared_ptr<SearchBarPresentation> presentation,
                   std::shared_ptr<SearchBarDelegate> delegate, std::optional<SearchBarDefaults> defaults,
                   WindowContext& window);

} // namespace tovra
