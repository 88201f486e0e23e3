/*
 * Runs one floating search bar from opening to closing. An edited query goes to the provider,
 * whose deliveries return through the collector to setResult() on the main thread; reloadResults()
 * then brings table, height and progress bar in step before selectForResult() settles the
 * selection. The table in turn asks the controller for heights and widgets, which come from the
 * presentation. Row numbers are indexes into m_result.items, so the result is replaced before the
 * table is told to reload. Closing by key, by the delegate's answer or by losing activation runs
 * through the window's closeEvent() into windowClosing().
 */
#include "Tovra/Popups/SearchBarWindowController.h"

#include "Platform/Dispatch/MainQueue.h"
#include "Tovra/Popups/ItemMatcher.h"
#include "Tovra/Popups/PopUpColors.h"
#include "Tovra/Popups/SearchBarItemCollectorImpl.h"
#include "Tovra/Popups/SearchBarQueryField.h"
#include "Tovra/Popups/SimpleSearchBarPresentation.h"
#include "TovraApi/Configuration/Configuration.h"
#include "TovraApi/Theme/Theme.h"
#include "TovraApi/UI/TwoLineSearchBarItem.h"
#include "TovraApi/UI/WindowContext.h"

#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPalette>
#include <QProgressBar>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <typeinfo>

namespace tovra {

// The bar's frameless tool window: closes when it stops being the active window and routes the field's
// keys to the controller, Tab included, before focus handling sees them.
class SearchBarWindow final : public QWidget {
public:
    SearchBarWindow(SearchBarWindowController& controller, QWidget* mainWindow)
        : QWidget(mainWindow, Qt::Tool | Qt::FramelessWindowHint), m_controller(controller) {}

    void watchField(QWidget& field) { field.installEventFilter(this); }

protected:
    bool event(QEvent* event) override {
        // Hiding a window can deactivate it as well; the isVisible() check keeps such a late event
        // from calling close() a second time.
        if (event->type() == QEvent::WindowDeactivate && isVisible())
            close();
        return QWidget::event(event);
    }
    // Escape, the delegate's close answer and deactivation all arrive here, so the controller's
    // clean-up hangs on this event and not on the single callers.
    void closeEvent(QCloseEvent* event) override {
        m_controller.windowClosing();
        QWidget::closeEvent(event);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
            const auto& key = static_cast<const QKeyEvent&>(*event);
            // A key event's modifiers may still show the state before the key itself, so Alt's own
            // bit is set on press and cleared on release. Returning false lets the field see the
            // key too.
            if (key.key() == Qt::Key_Alt) {
                m_controller.modifiersChanged(event->type() == QEvent::KeyPress
                                                  ? key.modifiers() | Qt::AltModifier
                                                  : key.modifiers() & ~Qt::AltModifier);
                return false;
            }
            // Presses alone are routed, since acting on the release too would move the selection
            // twice per keystroke. True ends the event here, before the field or the focus chain
            // gets it.
            if (event->type() == QEvent::KeyPress && m_controller.handleKey(key))
                return true;
        }
        return QWidget::eventFilter(watched, event);
    }

private:
    SearchBarWindowController& m_controller;
};

// On the main thread the delivery is handled at once, so a provider that answers inside provide()
// has its rows shown before search() returns. From another thread it is queued. Either way the
// weak pointer is locked at the moment of use, and a delivery for a bar that is gone is dropped.
void SearchBarItemCollectorImpl::collect(const std::vector<std::shared_ptr<SearchBarItem>>& items,
                                         bool isComplete) {
    if (platform::MainQueue::isMainThread()) {
        if (const auto controller = m_searchBar.lock())
            controller->setResult({m_query, items, isComplete});
        return;
    }
    // The lambda copies the items because the caller's vector may be gone when the queue runs it;
    // mutable lets it move its copies on into the result.
    platform::MainQueue::shared().async([bar = m_searchBar, query = m_query, items, isComplete]() mutable {
        if (const auto controller = bar.lock())
            controller->setResult({std::move(query), std::move(items), isComplete});
    });
}

namespace {

// Whether two deliveries' items stand for the same thing: providers may make their items afresh for each.
bool sameItem(const SearchBarItem& a, const SearchBarItem& b) {
    if (&a == &b)
        return true;
    // Equal dynamic types also mean that the reference casts of b below cannot throw once the same
    // cast of a has succeeded.
    if (typeid(a) != typeid(b))
        return false;
    // Where there is a filter key it decides alone: items with equal keys are the same even if
    // their texts differ.
    const auto* filterable = dynamic_cast<const FilterableSearchBarItem*>(&a);
    if (filterable)
        return filterable->filterKey() == dynamic_cast<const FilterableSearchBarItem&>(b).filterKey();
    // The subtitle can only tell items apart: "main.cpp" under "src" and "main.cpp" under "test"
    // differ here, while equal subtitles still leave the decision to the item text.
    if (const auto* twoLine = dynamic_cast<const TwoLineSearchBarItem*>(&a);
        twoLine && twoLine->subtitle() != dynamic_cast<const TwoLineSearchBarItem&>(b).subtitle())
        return false;
    return a.itemText() == b.itemText();
}

} // namespace

SearchBarWindowController::SearchBarWindowController() = default;
SearchBarWindowController::~SearchBarWindowController() = default;

std::shared_ptr<SearchBarWindowController> SearchBarWindowController::open(Options options,
                                                                           QWidget* mainWindow) {
    auto controller = create<SearchBarWindowController>();
    auto window = std::make_unique<SearchBarWindow>(*controller, mainWindow);
    // The reference is taken before setWindow() receives the pointer, as the window is still
    // needed for the event filter and for showing it.
    SearchBarWindow& bar = *window;
    controller->setWindow(std::move(window));
    controller->setUp(options);
    bar.watchField(*controller->m_queryField->lineEdit());
    // setUp() reads the options by reference, so they are moved out only after it. The delegate
    // has to be in place before selectRow() below, or it would not hear of the opening selection.
    controller->m_provider = std::move(options.provider);
    controller->m_presentation = std::move(options.presentation);
    controller->m_delegate = std::move(options.delegate);
    // Placing comes before the rows: it reads the height of the still empty bar and sets
    // m_maxTableHeight, which the next reload uses. Without a main window the cap stays at its
    // initial 300.
    if (mainWindow)
        controller->place(mainWindow->frameGeometry());
    if (options.defaults) {
        // Default items are shown without asking the provider. They bypass setResult(), so
        // selectForResult() does not run for them.
        controller->m_result = {options.defaults->query, options.defaults->items, true};
        controller->reloadResults(false);
        controller->setQuery(options.defaults->query, true);
        // This runs outside selectForResult(), so the row counts as picked and stays with its item
        // in later deliveries until the query changes. An index outside the list selects nothing.
        controller->selectRow(options.defaults->selectedIndex);
    } else {
        controller->search(controller->query());
    }
    bar.show();
    bar.raise();
    bar.activateWindow();
    controller->m_queryField->setFocus();
    return controller;
}

// Needs the window set and the controller already held by a shared_ptr, because shared_from_this()
// is called below; a constructor could not do this work.
void SearchBarWindowController::setUp(const Options& options) {
    QWidget& bar = *window();
    bar.setWindowTitle(QString::fromStdString(options.title));
    const auto configuration = searchBarConfiguration();
    const Theme* theme = configuration ? &configuration->theme() : nullptr;
    // Without a configuration there is no theme, and the bar then takes the same dark look as with
    // useFixedTheme.
    ThemeAppearances::applyAppearance(
        bar, options.useFixedTheme || !theme ? std::optional(ThemeAppearance::dark) : theme->appearance());

    auto* layout = new QVBoxLayout(&bar);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(0);

    m_queryFrame = new QFrame(&bar);
    m_queryFrame->setObjectName("searchBarQueryFrame");
    auto* fieldRow = new QHBoxLayout(m_queryFrame);
    fieldRow->setContentsMargins(4, 2, 4, 2);
    m_queryField = new SearchBarQueryField(m_queryFrame);
    m_queryField->setPlaceholder(QString::fromStdString(options.title));
    QFont fieldFont = m_queryField->lineEdit()->font();
    fieldFont.setPointSizeF(18);
    m_queryField->lineEdit()->setFont(fieldFont);
    fieldRow->addWidget(m_queryField, 1);
    m_progress = new QProgressBar(m_queryFrame);
    // An empty range makes QProgressBar show a moving busy indicator instead of a share done.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setFixedSize(40, 8);
    m_progress->hide();
    fieldRow->addWidget(m_progress);
    layout->addWidget(m_queryFrame);

    m_tableView = new SearchBarTableView(*this, &bar);
    m_tableView->hide();
    m_tableView->setFixedHeight(0);
    layout->addWidget(m_tableView);

    // Read before the palettes below are set: the desktop's highlight stays the selection colour
    // unless the theme brings a valid one.
    QColor selection = bar.palette().color(QPalette::Highlight);
    if (options.useFixedTheme || !theme) {
        // The fixed look is dark whatever the desktop's palette: white text needs a dark ground.
        QPalette dark = bar.palette();
        dark.setColor(QPalette::Window, QColor(0x2B, 0x2B, 0x2B));
        dark.setColor(QPalette::Base, QColor(0x1E, 0x1E, 0x1E));
        dark.setColor(QPalette::WindowText, Qt::white);
        dark.setColor(QPalette::Text, Qt::white);
        dark.setColor(QPalette::PlaceholderText, QColor(0x9A, 0x9A, 0x9A));
        bar.setPalette(dark);
        m_queryFrame->setStyleSheet(
            "#searchBarQueryFrame { border: 1px solid #555555; background: #1E1E1E; }");
        m_queryField->lineEdit()->setPalette(dark);
        // The frame's style sheet makes the field draw through style sheets, which ignore its palette's
        // ground. A colour there would also replace the placeholder's by the text at half strength.
        m_queryField->lineEdit()->setStyleSheet(QStringLiteral("QLineEdit { background: #1E1E1E; }"));
    } else {
        // The theme's texts on the theme's ground: the desktop's palette may be light under a dark theme.
        const Theme::SearchBar& colors = theme->searchBar();
        const PopUpColors ground = PopUpColors::of(*theme, bar.palette().color(QPalette::Window));
        QPalette themed = bar.palette();
        themed.setColor(QPalette::Window, ground.ground);
        themed.setColor(QPalette::WindowText, ground.text);
        themed.setColor(QPalette::Base, ground.queryGround);
        themed.setColor(QPalette::Text, colors.queryText);
        themed.setColor(QPalette::PlaceholderText, colors.queryPlaceholderText);
        bar.setPalette(themed);
        // HexArgb writes the alpha into the style sheet, so translucent theme colours stay
        // translucent in the frame.
        m_queryFrame->setStyleSheet(
            QStringLiteral("#searchBarQueryFrame { border: 1px solid %1; background: %2; }")
                .arg(colors.queryBorder.name(QColor::HexArgb), ground.queryGround.name(QColor::HexArgb)));
        m_queryField->lineEdit()->setPalette(themed);
        // The frame's style sheet makes the field draw through style sheets, which ignore its palette's
        // ground. A colour there would also replace the theme's placeholder by the text at half strength.
        m_queryField->lineEdit()->setStyleSheet(
            QStringLiteral("QLineEdit { background: %1; }").arg(ground.queryGround.name()));
        if (colors.resultsSelection.isValid())
            selection = colors.resultsSelection;
    }
    m_tableView->setSelectionColor(selection);
    // Whether lines show is the theme's choice even in the fixed look, which only picks their colour.
    if (theme && theme->searchBar().showRowSeparator)
        m_tableView->setRowSeparatorColor(options.useFixedTheme ? QColor(Qt::darkGray)
                                                                : theme->searchBar().rowSeparatorColor);

    // The connections belong to widgets inside the window. A shared_ptr captured there would let
    // the controller's own widgets keep it alive, hence the weak one, locked for each signal.
    std::weak_ptr<SearchBarWindowController> weakSelf =
        std::static_pointer_cast<SearchBarWindowController>(shared_from_this());
    QObject::connect(m_queryField, &SearchBarQueryField::queryEdited, &bar, [weakSelf] {
        if (const auto self = weakSelf.lock()) {
            // Before the search, because the provider may answer inside it: selectForResult() must
            // already find the old pick gone and the query marked as changed.
            self->queryChanged();
            self->search(self->query());
        }
    });
    QObject::connect(m_tableView, &SearchBarTableView::selectionChanged, &bar, [weakSelf](int row) {
        if (const auto self = weakSelf.lock())
            self->rowSelected(row);
    });
    QObject::connect(m_tableView, &SearchBarTableView::rowDoubleClicked, &bar, [weakSelf](int) {
        if (const auto self = weakSelf.lock())
            self->chooseSelected();
    });
    bar.resize(600, layout->sizeHint().height());
    // The result is still empty, so this settles the height of the bare query field, from which
    // place() works out the top edge.
    reloadResults(true);
}

SearchBarQuery SearchBarWindowController::query() const {
    return m_queryField ? m_queryField->query() : SearchBarQuery{};
}

void SearchBarWindowController::search(const SearchBarQuery& query) {
    // Without a provider the query is answered by an empty, complete list, so old rows go away and
    // the progress bar is hidden.
    if (!m_provider) {
        setResult({query, {}, true});
        return;
    }
    auto self = std::static_pointer_cast<SearchBarWindowController>(shared_from_this());
    // The collector carries the query along, so each delivery says which query it answers even if
    // the field has changed since.
    m_provider->provide(query, std::make_shared<SearchBarItemCollectorImpl>(query, self));
}

void SearchBarWindowController::setResult(Result result) {
    // A delivery replaces the list and does not add to it: a provider that delivers in steps must
    // pass the earlier items again. The table reloads before the selection, since it ignores a row
    // outside its current count.
    m_result = std::move(result);
    reloadResults(false);
    selectForResult();
}

void SearchBarWindowController::queryChanged() {
    m_picked.reset();
    // Not set back to false: from the first change on, every delivery without a pick selects row
    // 0.
    m_queryChanged = true;
}

void SearchBarWindowController::selectForResult() {
    if (!m_tableView)
        return;
    // A picked row stays on its item; else a changed query selects its best match, and the rows the bar
    // opened with stay unselected.
    int row = -1;
    // If the picked item moves from row 2 to row 5, the selection follows to 5. If it is missing,
    // row stays -1, but m_picked is kept, so a later delivery that lists it again selects it
    // again.
    if (m_picked) {
        const auto found = std::find_if(m_result.items.begin(), m_result.items.end(),
                                        [&](const auto& item) { return item && sameItem(*item, *m_picked); });
        if (found != m_result.items.end())
            row = int(found - m_result.items.begin());
    } else if (m_queryChanged && !m_result.items.empty()) {
        row = 0;
    }
    const auto& wanted = row >= 0 ? m_result.items[std::size_t(row)] : nullptr;
    // Item and row must both match for the table to be left alone. The same row may now hold
    // another item, and the same item may have moved. When nothing changed, the delegate is not
    // told again and the list is not scrolled back to the selection.
    const bool unchanged = wanted ? m_selectedItem && sameItem(*wanted, *m_selectedItem) : !m_selectedItem;
    if (unchanged && row == m_tableView->selectedRow())
        return;
    // Covers selectionChanged signals sent during the calls below: rowSelected() then updates
    // m_selectedItem but does not take the row for a pick.
    m_selectingForResult = true;
    // The item is reset by hand because rowSelected() turns away negative rows. For the same
    // reason the delegate is not told when a delivery leaves no row selected.
    if (row < 0) {
        m_tableView->clearSelection();
        m_selectedItem.reset();
    } else {
        m_tableView->selectRowAndScrollToVisible(row);
    }
    m_selectingForResult = false;
}

void SearchBarWindowController::reloadResults(bool full) {
    QWidget* bar = window();
    if (!bar || !m_tableView)
        return;
    const int count = int(m_result.items.size());
    // isHidden() reports whether the widget itself was hidden. isVisible() would also be false
    // while the bar is not yet on screen, as during open(), and the states would be mistaken.
    if (count > 0 && m_tableView->isHidden()) {
        m_tableView->show();
        m_queryFrame->setContentsMargins(0, 0, 0, 5);
    } else if (count == 0 && !m_tableView->isHidden()) {
        m_tableView->hide();
        m_queryFrame->setContentsMargins(0, 0, 0, 0);
    }
    // Heights are asked again only if the count or a row's identifier changed: kinds a, b followed
    // by a, a lay out anew, while a, b again only refills the widgets in sight. Items sharing an
    // identifier are thus expected to share a height.
    bool sameKinds = !full && m_tableView->numberOfRows() == count && m_rowKinds.size() == std::size_t(count);
    for (int row = 0; sameKinds && row < count; ++row)
        sameKinds = viewIdentifierOfRow(row) == m_rowKinds[std::size_t(row)];
    if (sameKinds) {
        m_tableView->reloadVisibleRows();
    } else {
        m_rowKinds.clear();
        m_rowKinds.reserve(std::size_t(count));
        for (int row = 0; row < count; ++row)
            m_rowKinds.push_back(viewIdentifierOfRow(row));
        m_tableView->reloadData();
        // Reads the row tops that reloadData() has just rebuilt. Three rows of 20.5 end at 61.5
        // and give a height of 62, so no fraction of the last row is cut; twenty rows of 24 under
        // a cap of 400 give 400, and the table scrolls.
        const double height =
            count == 0 ? 0 : std::min(m_tableView->rectOfRow(count - 1).bottom(), m_maxTableHeight);
        m_tableView->setFixedHeight(int(std::ceil(height)));
        // The layout would otherwise take in the new fixed height only later in the event loop,
        // and the size hint on the next line would be the old one.
        bar->layout()->activate();
        bar->resize(bar->width(), bar->layout()->sizeHint().height());
    }
    // Only the step from idle to busy counts, so several partial deliveries in a row are one
    // start. The indicator appears with the first incomplete delivery, not when the search is
    // sent.
    if (!m_result.isLoadingComplete && m_progress->isHidden()) {
        m_progress->show();
        ++m_busyStarts;
    } else if (m_result.isLoadingComplete && !m_progress->isHidden()) {
        m_progress->hide();
    }
}

bool SearchBarWindowController::isBusy() const {
    return m_progress && !m_progress->isHidden();
}

void SearchBarWindowController::place(const QRect& mainFrame) {
    QWidget* bar = window();
    // A frame 800 wide gives a bar of 560, set in by 120 on both sides; from about 857 on the
    // width stays at 600.
    const int width = int(std::min(0.7 * mainFrame.width(), 600.0));
    const int x = mainFrame.left() + (mainFrame.width() - width) / 2;
    // The empty bar's bottom edge lands 200 below the frame's top: a bar 50 high starts at 150,
    // and the results open downwards from there.
    const int top = mainFrame.top() + 200 - bar->height();
    bar->setGeometry(x, top, width, bar->height());
    // A frame 900 high allows 640 for the table; below a height of 225 the minimum of 100 takes
    // over.
    m_maxTableHeight = std::max((mainFrame.height() - 100) * 0.8, 100.0);
}

void SearchBarWindowController::setQuery(const SearchBarQuery& query, bool selectAll) {
    if (m_queryField)
        m_queryField->setQuery(query, selectAll);
}

void SearchBarWindowController::selectRow(int index) {
    if (m_tableView)
        m_tableView->selectRowAndScrollToVisible(index);
}

void SearchBarWindowController::rowSelected(int row) {
    if (row < 0 || row >= int(m_result.items.size()))
        return;
    m_selectedItem = m_result.items[std::size_t(row)];
    // Keys, the pointer and the row the bar opened on pick a row; a delivery's own choice does not.
    if (!m_selectingForResult)
        m_picked = m_selectedItem;
    if (m_delegate)
        m_delegate->selectionChanged(m_selectedItem);
}

void SearchBarWindowController::completeSelected() {
    const int row = m_tableView ? m_tableView->selectedRow() : -1;
    if (!m_provider || row < 0 || row >= int(m_result.items.size()))
        return;
    // The provider gets the query the rows answer, not the field's present text, and may return
    // nothing to complete. The completed text is left unselected, so typing continues it instead
    // of replacing it.
    if (auto completed = m_provider->completedQuery(*m_result.items[row], m_result.query)) {
        setQuery(*completed, false);
        queryChanged();
        search(*completed);
    }
}

void SearchBarWindowController::chooseSelected() {
    const int row = m_tableView ? m_tableView->selectedRow() : -1;
    if (!m_delegate || row < 0 || row >= int(m_result.items.size()))
        return;
    // The delegate may close the bar: keep it until the answer is acted on.
    const auto keep = shared_from_this();
    switch (m_delegate->choose(m_result.items[row], m_result.query)) {
    case SearchBarChosenResult::close:
        close();
        break;
    case SearchBarChosenResult::complete:
        // Reads the selected row afresh, so it works on what is selected after choose() has run.
        completeSelected();
        break;
    case SearchBarChosenResult::doNothing:
        break;
    }
}

bool SearchBarWindowController::handleKey(const QKeyEvent& event) {
    const int count = m_tableView ? m_tableView->numberOfRows() : 0;
    const int selected = m_tableView ? m_tableView->selectedRow() : -1;
    switch (event.key()) {
    case Qt::Key_Up:
        // Wraps round: with five rows, Up from row 0 or from no selection goes to 4, and Down from
        // 4 goes to 0. In an empty list the target is -1 or 0, both outside, which the table
        // ignores.
        selectRow(selected <= 0 ? count - 1 : selected - 1);
        return true;
    case Qt::Key_Down:
        selectRow(selected < 0 || selected >= count - 1 ? 0 : selected + 1);
        return true;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: {
        if (count == 0)
            return true;
        // A page is the rows the table shows at once, at least one.
        const double rowHeight = m_tableView->rectOfRow(std::max(selected, 0)).height();
        // The selected row's height, or the first row's, stands for all: a viewport of 100 over
        // rows of 24 makes a page of 4. The zero check keeps rows without height out of the
        // division.
        const int page = std::max(1, rowHeight > 0 ? int(m_tableView->viewport()->height() / rowHeight) : 1);
        const int step = event.key() == Qt::Key_PageDown ? page : -page;
        // Paging stops at the ends instead of wrapping: with ten rows and a page of 4, Page Down
        // from row 8 gives 9.
        selectRow(selected < 0 ? 0 : std::clamp(selected + step, 0, count - 1));
        return true;
    }
    case Qt::Key_Home:
    case Qt::Key_End: {
        // They move the insertion point first; at that end of the text already, they pick the first or the
        // last row. With a modifier (Shift selects text) they stay the field's.
        const bool home = event.key() == Qt::Key_Home;
        const QLineEdit* edit = m_queryField ? m_queryField->lineEdit() : nullptr;
        // Home and End on the number pad carry KeypadModifier, which is therefore not counted as a
        // held modifier.
        if (event.modifiers() & ~Qt::KeyboardModifiers(Qt::KeypadModifier))
            return false;
        // False hands the key to the field, which moves the insertion point, so a second press
        // reaches the rows. In an empty field both ends coincide and the first press does.
        if (edit && (edit->hasSelectedText() || edit->cursorPosition() != (home ? 0 : edit->text().size())))
            return false;
        if (count > 0)
            selectRow(home ? 0 : count - 1);
        return true;
    }
    case Qt::Key_Escape:
        close();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        chooseSelected();
        return true;
    case Qt::Key_Tab:
        // Taken even when there is nothing to complete, so that Tab does not move the focus out of
        // the field.
        completeSelected();
        return true;
    default:
        return false;
    }
}

void SearchBarWindowController::modifiersChanged(Qt::KeyboardModifiers modifiers) {
    bool redraw = false;
    // The release needs a redraw as much as the press, to take back what the rows showed under
    // Alt. Its new state lacks the bit, so the previous one is asked; before the first change
    // there is none and nothing is redrawn.
    if (modifiers & Qt::AltModifier)
        redraw = true;
    else if (m_previousModifiers)
        redraw = bool(*m_previousModifiers & Qt::AltModifier);
    m_previousModifiers = modifiers;
    if (redraw && m_tableView)
        m_tableView->reloadVisibleRows();
}

void SearchBarWindowController::close() {
    if (QWidget* bar = window())
        bar->close();
}

void SearchBarWindowController::windowClosing() {
    if (m_closed)
        return;
    // Set before the delegate is called, so a close() from inside searchBarClosed() ends at the
    // check above and the delegate hears of the closing once.
    m_closed = true;
    if (m_delegate)
        m_delegate->searchBarClosed();
    if (m_queryField) {
        m_queryField->clear();
        // Null for signal, receiver and slot removes all connections of the field's signals, so
        // later edits start no more searches.
        QObject::disconnect(m_queryField, nullptr, nullptr, nullptr);
    }
}

int SearchBarWindowController::numberOfRows() const {
    return int(m_result.items.size());
}

double SearchBarWindowController::heightOfRow(int row) const {
    if (!m_presentation || row < 0 || row >= int(m_result.items.size()))
        return 0;
    return m_presentation->rowHeight(*m_result.items[row]);
}

std::string SearchBarWindowController::viewIdentifierOfRow(int row) const {
    // The fallback also covers a bar without a presentation, whose rows then have one kind, no
    // height and plain empty widgets.
    if (!m_presentation || row < 0 || row >= int(m_result.items.size()))
        return "item";
    return m_presentation->viewIdentifier(*m_result.items[row]);
}

std::unique_ptr<QWidget> SearchBarWindowController::makeViewForRow(int row) {
    if (!m_presentation || row < 0 || row >= int(m_result.items.size()))
        return std::make_unique<QWidget>();
    return m_presentation->makeRowView(*m_result.items[row]);
}

void SearchBarWindowController::configureView(QWidget& view, int row) {
    // Rows are filled for the query their items answer, even when the field already holds a newer
    // one.
    if (m_presentation && row >= 0 && row < int(m_result.items.size()))
        m_presentation->configure(view, *m_result.items[row], m_result.query);
}

void showSearchBar(const std::string& title, bool useFixedTheme,
                   std::shared_ptr<SearchBarItemProvider> provider,
                   std::shared_ptr<SearchBarPresentation> presentation,
                   std::shared_ptr<SearchBarDelegate> delegate, std::optional<SearchBarDefaults> defaults,
                   WindowContext& window) {
    SearchBarWindowController::Options options;
    options.title = title;
    options.useFixedTheme = useFixedTheme;
    options.provider = std::move(provider);
    options.presentation = std::move(presentation);
    options.delegate = std::move(delegate);
    options.defaults = std::move(defaults);
    // The returned pointer is not kept: the bar lives on for as long as its window is open.
    SearchBarWindowController::open(std::move(options), window.nativeWindow());
}

} // namespace tovra
