#pragma once

#include "Tovra/ListView/ListView.h"
#include "Tovra/ListView/SeparatorView.h"
#include "Tovra/Panes/BreadcrumbsView.h"
#include "Tovra/Panes/BreadcrumbsViewDelegateImpl.h"
#include "Tovra/Panes/ListDelegateHost.h"
#include "Tovra/Panes/PaneViewController.h"
#include "Tovra/Panes/QuickSelectSeparatorView.h"
#include "Tovra/Panes/QuickSelectTextField.h"
#include "Tovra/Panes/TableHeaderView.h"
#include "Tovra/UI/GoodProgressBar.h"
#include "TovraApi/UI/StatusTextManager.h"

#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <memory>

class QMenu;

namespace tovra {

class Configuration;
class FavoritesService;
class ListScrollView;
class PaneControllerImpl;
class PaneListViewDataSource;
class PaneListViewDelegate;
class StatusBar;

// The widgets of one pane, made by buildPaneView. The container owns them all; the controller only
// watches them.
struct PaneViewWidgets {
    QPointer<QWidget> containerView;
    QPointer<TableHeaderView> tableHeaderView;
    QPointer<ListView> listView;
    QPointer<QLabel> statusBarStatusTextView;
    QPointer<QScrollArea> breadcrumbsScrollView;
    QPointer<BreadcrumbsView> breadcrumbsView;
    QPointer<SeparatorView> breadcrumbsSeparatorView;
    QPointer<SeparatorView> statusBarTopSeparatorView;
    QPointer<QWidget> statusBarContainerView;
    QPointer<QuickSelectSeparatorView> statusBarQuickSelectSeparatorView;
    QPointer<QuickSelectTextField> statusBarQuickSelectTextView;
    QPointer<GoodProgressBar> progressBar;

    // Stops the process when a widget is missing or the list has no ListScrollView around it.
    void check() const;
    ListScrollView& listScrollView() const;
};

// The "PaneView" widget tree, top to bottom: the breadcrumbs in a scroll area without scroll bars, a
// separator, the table header, the list in its scroll view, a separator, and one status row holding the
// status text, the quick-select separator and field, and the progress bar (the last three start hidden).
// The breadcrumbs add to favorites.
PaneViewWidgets buildPaneView(const std::shared_ptr<Configuration>& configuration,
                              const std::shared_ptr<FavoritesService>& favorites);

// The view controller of one pane: builds the pane's widgets and wires them to the pane, its list model
// and the objects that serve the list, then keeps them in step with the pane: the display mode, redraws,
// scrolling to the cursor, the breadcrumbs, the quick-select text, colours and fonts. Owned by its pane;
// refers to the pane weakly. Main thread only: status changes from other threads come through the pane's
// PaneView, which brings them to the main queue.
class PaneViewControllerImpl final : public PaneViewController,
                                     public ListDelegateHost,
                                     public BreadcrumbsPane,
                                     public TableHeaderViewDelegate,
                                     public StatusTextManager,
                                     public std::enable_shared_from_this<PaneViewControllerImpl> {
public:
    explicit PaneViewControllerImpl(std::shared_ptr<Configuration> configuration);
    ~PaneViewControllerImpl() override;

    // Builds the widgets and wires them to controller; called once while the pane is built. Applies the
    // configuration (colours, fonts, quick-select settings) once, so that a pane restored without a later
    // configuration reload still follows it.
    void setUp(const std::shared_ptr<PaneControllerImpl>& controller);
    const PaneViewWidgets& widgets() const { return m_widgets; }

    // Makes a new display mode from the pane state's factory.
    void rebuildDisplayMode();
    // Shows the current folder in the breadcrumbs, scrolled so that its end is visible.
    void updateBreadcrumbs();
    // "behavior.quickSelect.activateOnAnyCharacter" starts false until the configuration is applied.
    void setActivateQuickSelectOnAnyCharacter(bool value) { m_activateQuickSelectOnAnyCharacter = value; }

    // --- PaneViewController ---
    QWidget* containerView() const override { return m_widgets.containerView; }
    ListView* listView() const override;
    void scrollToItem(std::int64_t index) override;
    std::optional<QRectF> itemRect(std::int64_t index) const override;
    void showMenu(QMenu* menu) override;
    StatusTextManager& statusBar() override { return *this; }
    // Rebuilds the display mode and re-applies colours, fonts and the quick-select settings.
    void reloadConfiguration() override;
    void modelChanged(bool itemsChanged, bool currentIndexChanged, bool resetScroll) override;
    void redrawItems(const std::vector<std::int64_t>& indices) override;
    void redrawList() override;
    void updateQuickSelectIndicator() override;
    void flashQuickSelectField() override;
    // While the progress shows, the quick-select text does not.
    void showProgress(bool shown) override;
    void setHeaderOrdering(const ListOrdering& ordering) override;
    void setDisplayModeFactory(std::shared_ptr<DisplayModeFactory> factory) override;

    // --- ListDelegateHost ---
    MutableListModel& listModel() override;
    const DisplayMode* displayMode() const override;
    bool isSingleColumn() const override;
    double visibleHeight() const override;
    double frameHeight() const override;
    void ensureCurrentItemVisible() override;
    void redrawTableHeader() override;
    bool activateQuickSelectOnAnyCharacter() const override { return m_activateQuickSelectOnAnyCharacter; }
    bool deactivateQuickSelectWhenUnfocused() const override { return m_deactivateQuickSelectWhenUnfocused; }
    bool rightClickSelect() const override;
    std::shared_ptr<PaneContext> paneContext() const override;
    std::shared_ptr<WindowContext> windowContext() const override;
    std::shared_ptr<ActionRepository> actionRepository() const override;
    void becomeActivePane() override;
    void dropFiles(const std::vector<File>& files, const File& target, CopyMode mode) override;

    // --- TableHeaderViewDelegate: a width change redraws the list, a click orders it ---
    std::vector<std::shared_ptr<TableColumnState>>* columns() override;
    void columnWidthChanged() override;
    void columnClicked(const std::shared_ptr<const TableColumn>& column) override;

    // --- StatusTextManager: the status bar's ---
    void showNotification(const NotificationMessage& message) override;
    void addStatusText(const std::shared_ptr<StatusText>& text) override;
    void removeStatusText(const std::string& id) override;
    using StatusTextManager::removeStatusText;

private:
    // The pane; stops the process once it has gone.
    PaneControllerImpl& controller() const;
    void applyConfiguration();
    // Sizes the breadcrumbs to the scroll view and scrolls the least distance that shows the path's end.
    void keepBreadcrumbsEndInView();
    // Scrolls the list so that its top shows list coordinate top.
    void scrollListTo(double top);

    const std::shared_ptr<Configuration> m_configuration;
    PaneViewWidgets m_widgets;
    std::weak_ptr<PaneControllerImpl> m_controller;
    std::shared_ptr<PaneListViewDataSource> m_listViewDataSource;
    std::shared_ptr<PaneListViewDelegate> m_listViewDelegate;
    std::unique_ptr<StatusBar> m_statusBar;
    bool m_activateQuickSelectOnAnyCharacter = false;
    bool m_deactivateQuickSelectWhenUnfocused = true;
    bool m_isProgressShown = false;
};

} // namespace tovra
