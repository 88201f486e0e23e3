/*
 * Builds the widgets of one pane, wires them to the pane's state and keeps them in step with its
 * list model. The constructor only stores the configuration; setUp has to follow, as it creates
 * the widgets that later methods dereference without a check. From then on modelChanged carries
 * model changes to the quick-select text, breadcrumbs, content height and scroll position. List
 * and header events come back through the delegates given in setUp and end at the pane or its
 * model. The pane is held weakly, and layout that measures text waits for the fonts.
 */
#include "Tovra/Panes/PaneViewControllerImpl.h"

#include "Tovra/Config/FontConfiguration.h"
#include "Tovra/Config/QuickSelectConfiguration.h"
#include "Tovra/Config/TableConfiguration.h"
#include "Tovra/ListView/AbstractMultiColumnDisplayMode.h"
#include "Tovra/ListView/DisplayFont.h"
#include "Tovra/ListView/DisplayModeFactoryService.h"
#include "Tovra/ListView/ListScrollView.h"
#include "Tovra/ListView/ListViewDataSource.h"
#include "Tovra/ListView/SeparatorView.h"
#include "Tovra/Panes/BreadcrumbsScrollView.h"
#include "Tovra/Panes/BreadcrumbsView.h"
#include "Tovra/Panes/IconCacheImpl.h"
#include "Tovra/Panes/PaneControllerImpl.h"
#include "Tovra/Panes/PaneListViewDelegate.h"
#include "Tovra/Panes/QuickSelectSeparatorView.h"
#include "Tovra/Panes/QuickSelectTextField.h"
#include "Tovra/Panes/StatusBar.h"
#include "Tovra/Panes/TextFieldHighlighter.h"
#include "Tovra/UI/FontsReady.h"
#include "Tovra/UI/GoodProgressBar.h"
#include "Tovra/UI/WindowController.h"
#include "TovraApi/Configuration/Configuration.h"
#include "TovraApi/Theme/Theme.h"
#include "TovraApi/UI/MutableListModel.h"
#include "TovraApi/UI/QuickSelectState.h"
#include "TovraApi/Util/Fatal.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace tovra {

namespace {

constexpr int statusRowHeight = 22;
constexpr int progressBarWidth = 90;
constexpr int progressBarHeight = 10;
constexpr int quickSelectFieldWidth = 140;

// Drops any transparency of a theme colour, so the quick-select flash runs between two solid
// colours.
QColor opaque(QColor color) {
    color.setAlpha(255);
    return color;
}

// Runs a function after each resize of the watched widget.
class ResizeWatcher final : public QObject {
public:
    // The watched widget becomes the parent and deletes the watcher with itself, so whoever
    // creates one keeps no pointer to it.
    ResizeWatcher(QWidget* watched, std::function<void()> resized)
        : QObject(watched), m_resized(std::move(resized)) {
        watched->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Resize)
            m_resized();
        // False lets the event go on to the widget, which still has to handle its own resize.
        return false;
    }

private:
    std::function<void()> m_resized;
};

} // namespace

// --- The widgets

void PaneViewWidgets::check() const {
    // Stops at setUp when a widget is missing, because the methods of the controller use most of
    // these pointers without testing them.
    const bool complete = containerView && tableHeaderView && listView && statusBarStatusTextView &&
                          breadcrumbsScrollView && breadcrumbsView && breadcrumbsSeparatorView &&
                          statusBarTopSeparatorView && statusBarContainerView &&
                          statusBarQuickSelectSeparatorView && statusBarQuickSelectTextView && progressBar;
    if (!complete)
        fatalError("PaneView: a widget of the pane is missing");
    // Called for its check alone: it ends in fatalError when the list has the wrong parent.
    listScrollView();
}

ListScrollView& PaneViewWidgets::listScrollView() const {
    // Looks at the direct parent, so a widget placed between the list and its scroll view would
    // make this fail.
    auto* scroll = listView ? dynamic_cast<ListScrollView*>(listView->parentWidget()) : nullptr;
    if (!scroll)
        fatalError("PaneView: the list is not inside a ListScrollView");
    return *scroll;
}

// Stacks the pane from top to bottom: breadcrumbs, separator, table header, list, separator,
// status row. The list alone has a stretch factor and so takes the height the others leave. The
// layouts put the widgets under the container, so deleting the container deletes them too; the
// returned struct holds plain pointers and owns nothing.
PaneViewWidgets buildPaneView(const std::shared_ptr<Configuration>& configuration,
                              const std::shared_ptr<FavoritesService>& favorites) {
    PaneViewWidgets widgets;
    auto* container = new QWidget;
    container->setObjectName("PaneView");
    widgets.containerView = container;
    auto* column = new QVBoxLayout(container);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Shown in its tab stack while fonts still load, the pane would measure its texts at once: it lays out
    // once they may be measured.
    if (!FontsReady::ready()) {
        column->setEnabled(false);
        FontsReady::whenReady(container, [column] { column->setEnabled(true); });
    }

    auto* breadcrumbs = new BreadcrumbsView(configuration, favorites);
    auto* breadcrumbsScroll = new BreadcrumbsScrollView(configuration);
    // The breadcrumbs keep the size that keepBreadcrumbsEndInView gives them. A resizable widget
    // would be fitted to the viewport by the scroll area instead.
    breadcrumbsScroll->setWidgetResizable(false);
    breadcrumbsScroll->setWidget(breadcrumbs);
    FontsReady::whenReady(breadcrumbsScroll, [breadcrumbsScroll, breadcrumbs] {
        breadcrumbsScroll->setFixedHeight(breadcrumbs->preferredHeight());
    });
    breadcrumbsScroll->setFocusPolicy(Qt::NoFocus);
    widgets.breadcrumbsView = breadcrumbs;
    widgets.breadcrumbsScrollView = breadcrumbsScroll;
    column->addWidget(breadcrumbsScroll);

    widgets.breadcrumbsSeparatorView = new BreadcrumbsSeparatorView(configuration);
    column->addWidget(widgets.breadcrumbsSeparatorView);

    widgets.tableHeaderView = new TableHeaderView(configuration);
    column->addWidget(widgets.tableHeaderView);

    auto* list = new ListView;
    widgets.listView = list;
    column->addWidget(new ListScrollView(list), 1);
    // Focusing the pane focuses its list.
    container->setFocusProxy(list);

    widgets.statusBarTopSeparatorView = new StatusBarSeparatorView(configuration);
    column->addWidget(widgets.statusBarTopSeparatorView);

    auto* status = new QWidget;
    status->setAutoFillBackground(true);
    status->setFixedHeight(statusRowHeight);
    widgets.statusBarContainerView = status;
    auto* row = new QHBoxLayout(status);
    row->setContentsMargins(6, 2, 6, 2);
    row->setSpacing(6);
    auto* text = new QLabel;
    // With an ignored width a long status text does not set a minimum width for the pane; the
    // label takes what the row has left.
    text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    widgets.statusBarStatusTextView = text;
    row->addWidget(text, 1);
    auto* quickSelectSeparator = new QuickSelectSeparatorView;
    // The separator and the quick-select field start hidden and change together in
    // updateQuickSelectIndicator.
    quickSelectSeparator->hide();
    widgets.statusBarQuickSelectSeparatorView = quickSelectSeparator;
    row->addWidget(quickSelectSeparator);
    auto* quickSelect = new QuickSelectTextField(configuration);
    quickSelect->setFixedWidth(quickSelectFieldWidth);
    quickSelect->hide();
    widgets.statusBarQuickSelectTextView = quickSelect;
    row->addWidget(quickSelect);
    auto* progress = new GoodProgressBar;
    progress->setFixedSize(progressBarWidth, progressBarHeight);
    progress->hide();
    widgets.progressBar = progress;
    row->addWidget(progress, 0, Qt::AlignVCenter);
    column->addWidget(status);
    return widgets;
}

// --- The controller

PaneViewControllerImpl::PaneViewControllerImpl(std::shared_ptr<Configuration> configuration)
    : m_configuration(std::move(configuration)) {}

PaneViewControllerImpl::~PaneViewControllerImpl() {
    // The status bar object was given the pane's label, so it goes before the widgets do.
    m_statusBar.reset();
    // The display mode reads the pane's state, which goes with the pane.
    if (m_widgets.listView)
        m_widgets.listView->setDisplayMode(nullptr);
    // The pane's widgets go with it, also when a window still shows them; an event of the pane's own (a key
    // that closed its tab) may still be on the stack.
    if (QWidget* container = m_widgets.containerView) {
        container->hide();
        container->deleteLater();
    }
}

// For methods that run while the pane exists. Those that may be called after it has gone lock
// m_controller themselves and then do nothing or return null.
PaneControllerImpl& PaneViewControllerImpl::controller() const {
    const auto pane = m_controller.lock();
    if (!pane)
        fatalError("PaneViewController: the pane has gone");
    // The pane owns this controller: while this runs, the pane is alive.
    return *pane;
}

void PaneViewControllerImpl::setUp(const std::shared_ptr<PaneControllerImpl>& controller) {
    // Set before the rest, as setDisplayModeFactory and updateQuickSelectIndicator below reach the
    // pane through controller(), which ends in fatalError without it.
    m_controller = controller;
    m_widgets = buildPaneView(m_configuration, controller->environment().favorites);
    m_widgets.check();
    // Works only when a shared_ptr already owns this object, so these steps cannot move into the
    // constructor. The delegates get weak pointers made from it; a widget therefore does not keep
    // the controller alive.
    const auto self = shared_from_this();

    m_widgets.breadcrumbsView->setDelegate(
        std::make_shared<BreadcrumbsViewDelegateImpl>(std::weak_ptr<BreadcrumbsPane>(self)));
    // A narrower pane still shows the end of the path.
    new ResizeWatcher(m_widgets.breadcrumbsScrollView->viewport(),
                      [weak = std::weak_ptr<PaneViewControllerImpl>(self)] {
                          // The viewport may outlive this controller, whose destructor leaves the
                          // widgets to deleteLater, so the lock can fail.
                          if (const auto view = weak.lock())
                              view->keepBreadcrumbsEndInView();
                      });
    m_widgets.tableHeaderView->setDelegate(std::weak_ptr<TableHeaderViewDelegate>(self));

    ListView& list = *m_widgets.listView;
    m_listViewDataSource = std::make_shared<PaneListViewDataSource>(std::weak_ptr<PaneContext>(controller));
    list.setDataSource(m_listViewDataSource);
    list.setTaskQueue(controller->environment().taskQueue);
    list.invalidateIntrinsicContentSize();
    m_listViewDelegate = std::make_shared<PaneListViewDelegate>(std::weak_ptr<ListDelegateHost>(self));
    list.setDelegate(m_listViewDelegate);
    m_widgets.listScrollView().setPaneContext(std::weak_ptr<PaneContext>(controller));
    m_widgets.listScrollView().setActionRepository(controller->environment().actions);

    m_statusBar = std::make_unique<StatusBar>(m_widgets.statusBarStatusTextView);
    // Passes the state's own factory back to it for the sake of the rebuild that follows. The
    // argument is a copy of the pointer, so moving it does not empty the state. The data source is
    // already set, since the mode is made with the list's data provider.
    setDisplayModeFactory(controller->state().displayModeFactory());
    m_widgets.progressBar->setIndeterminate(true);
    m_widgets.progressBar->update();
    updateQuickSelectIndicator();
    // Not reloadConfiguration, which would build the display mode a second time.
    applyConfiguration();
    list.reloadConfiguration();
}

ListView* PaneViewControllerImpl::listView() const {
    return m_widgets.listView;
}

// --- Display mode and configuration

void PaneViewControllerImpl::setDisplayModeFactory(std::shared_ptr<DisplayModeFactory> factory) {
    controller().state().setDisplayModeFactory(std::move(factory));
    rebuildDisplayMode();
}

// Replaces the list's display mode with one made by the state's factory. Without a factory the
// list gets a null mode; itemRect then gives no rectangle and isSingleColumn answers true.
void PaneViewControllerImpl::rebuildDisplayMode() {
    PaneControllerImpl& pane = controller();
    PaneState& state = pane.state();
    const auto& factory = state.displayModeFactory();
    ListView& list = *m_widgets.listView;
    std::unique_ptr<DisplayMode> mode;
    if (factory) {
        // The mode draws with the pane's configuration, metrics and icons.
        const auto& environment = pane.environment();
        // A pane whose environment brings no icon cache uses the shared one.
        auto icons = environment.icons ? environment.icons : IconCacheImpl::shared();
        mode = factory->make(
            state, list.dataProvider(),
            DisplayModeEnvironment::from(m_configuration, environment.metrics, std::move(icons)));
    }
    list.setDisplayMode(std::move(mode));
    // The column header belongs to the table mode; for other factories, or none, it is hidden and
    // the layout gives its height to the list.
    m_widgets.tableHeaderView->setVisible(factory &&
                                          std::dynamic_pointer_cast<TableDisplayModeFactory>(factory));
    m_widgets.tableHeaderView->updateGeometry();
    list.invalidateIntrinsicContentSize();
    list.update();
}

void PaneViewControllerImpl::reloadConfiguration() {
    rebuildDisplayMode();
    applyConfiguration();
}

// Copies the theme's colours and the configured settings into the existing widgets. It can run
// again at each reload, because it sets values and adds nothing to them.
void PaneViewControllerImpl::applyConfiguration() {
    const Configuration& configuration = *m_configuration;
    const Theme& theme = configuration.theme();
    QWidget& status = *m_widgets.statusBarContainerView;
    // Changes a copy with one role replaced, so the palette's other colours stay as they are.
    QPalette background = status.palette();
    background.setColor(QPalette::Window, theme.statusBar().background);
    status.setPalette(background);

    QLabel& text = *m_widgets.statusBarStatusTextView;
    QPalette textColours = text.palette();
    textColours.setColor(QPalette::WindowText, theme.statusBar().text);
    text.setPalette(textColours);
    // Drawn at the configured size in pixels, as the list's font is.
    text.setFont(displayFont(configuration[FontConfiguration::statusBar()]));
    // The row grows with a larger status font.
    FontsReady::whenReady(&status, [&status, &text] {
        // Text 15 pixels high gives max(22, 21) = 22, and text 20 high gives 26. The height is
        // worked out from the constant, not from the current height, so a smaller font shrinks the
        // row again.
        status.setFixedHeight(std::max(statusRowHeight, QFontMetrics(text.font()).height() + 6));
    });

    GoodProgressBar& progress = *m_widgets.progressBar;
    progress.setBorderColor(theme.progressBar().border);
    progress.setProgressColor(theme.progressBar().progress);

    for (QWidget* themed :
         std::initializer_list<QWidget*>{m_widgets.breadcrumbsScrollView, m_widgets.breadcrumbsSeparatorView,
                                         m_widgets.statusBarTopSeparatorView}) {
        // The cast finds the widgets that follow the configuration themselves; others are passed
        // over.
        if (auto* listener = dynamic_cast<ConfigurationListener*>(themed))
            listener->reloadConfiguration();
    }
    m_widgets.statusBarQuickSelectSeparatorView->applyTheme(theme);
    m_widgets.statusBarQuickSelectTextView->reloadConfiguration();

    // Copies of the two settings: a change in the configuration reaches them when this method runs
    // again.
    m_activateQuickSelectOnAnyCharacter = configuration[QuickSelectConfiguration::activateOnAnyCharacter()];
    m_deactivateQuickSelectWhenUnfocused = configuration[QuickSelectConfiguration::deactivateWhenUnfocused()];
}

// --- Following the model

void PaneViewControllerImpl::modelChanged(bool itemsChanged, bool currentIndexChanged, bool resetScroll) {
    updateQuickSelectIndicator();
    ListView& list = *m_widgets.listView;
    if (itemsChanged) {
        updateBreadcrumbs();
        list.invalidateIntrinsicContentSize();
    }
    // With a reset and a cursor change together, the list goes to the top first and then just as
    // far as the cursor row needs, so a row visible from the top leaves it there. Changed items
    // without either flag also go to the top.
    if (resetScroll)
        scrollListTo(0);
    if (currentIndexChanged)
        scrollToItem(controller().state().model().currentIndex());
    else if (itemsChanged && !resetScroll)
        scrollListTo(0);
    list.update();
}

// Collects the rows into one rectangle, so what lies between them is redrawn too: in a single
// column, rows 2 and 9 redraw 2 to 9. When no index has a rectangle, nothing is redrawn.
void PaneViewControllerImpl::redrawItems(const std::vector<std::int64_t>& indices) {
    std::optional<QRectF> dirty;
    for (const std::int64_t index : indices) {
        if (const auto rect = itemRect(index))
            dirty = dirty ? dirty->united(*rect) : *rect;
    }
    // The rectangles are in list coordinates and update expects the widget's. toAlignedRect rounds
    // outwards, so a partly covered pixel is redrawn as well.
    if (dirty)
        m_widgets.listView->update(m_widgets.listView->toViewport(*dirty).toAlignedRect());
}

void PaneViewControllerImpl::redrawList() {
    m_widgets.listView->update();
}

// The field is visible while there is a query and no progress. The model holds the query, and the
// field only mirrors it.
void PaneViewControllerImpl::updateQuickSelectIndicator() {
    const auto& quickSelect = controller().state().model().quickSelect();
    QuickSelectTextField& field = *m_widgets.statusBarQuickSelectTextView;
    const QString query = QString::fromStdString(quickSelect.query());
    if (!query.isEmpty() && !m_isProgressShown) {
        // isHidden asks about the field's own state. isVisible would also be false while the pane
        // sits in a tab that is not shown, and the same query would be set again.
        if (field.text() == query && !field.isHidden())
            return;
        field.setText(query);
        if (field.isHidden()) {
            field.show();
            m_widgets.statusBarQuickSelectSeparatorView->show();
        }
        return;
    }
    // Also reached with a query while progress is shown: the text is taken away here, and a later
    // call fetches it from the model again.
    if (!field.text().isEmpty())
        field.setText(QString());
    if (!field.isHidden()) {
        field.hide();
        m_widgets.statusBarQuickSelectSeparatorView->hide();
    }
}

void PaneViewControllerImpl::flashQuickSelectField() {
    const Theme& theme = m_configuration->theme();
    TextFieldHighlighter::flash(m_widgets.statusBarQuickSelectTextView, opaque(theme.statusBar().background),
                                opaque(theme.statusBar().quickSelectNoResultsHighlighting));
}

void PaneViewControllerImpl::showProgress(bool shown) {
    // Records the state for updateQuickSelectIndicator; the quick-select field follows at that
    // method's next call.
    m_isProgressShown = shown;
    GoodProgressBar& progress = *m_widgets.progressBar;
    progress.setVisible(shown);
    if (shown)
        progress.startAnimation();
}

void PaneViewControllerImpl::setHeaderOrdering(const ListOrdering& ordering) {
    m_widgets.tableHeaderView->setOrdering(ordering);
}

void PaneViewControllerImpl::updateBreadcrumbs() {
    BreadcrumbsView& breadcrumbs = *m_widgets.breadcrumbsView;
    if (const auto folder = controller().state().model().folder())
        breadcrumbs.setFile(*folder);
    else
        breadcrumbs.showRoot();
    // A new path has a different width, so the size, the scroll range and the position are worked
    // out again.
    keepBreadcrumbsEndInView();
}

void PaneViewControllerImpl::keepBreadcrumbsEndInView() {
    // Widths measured too early would be wrong, so the whole step is put off and run again from
    // the callback. The controller may have gone by then, hence the weak pointer.
    if (!FontsReady::ready()) {
        FontsReady::whenReady(m_widgets.breadcrumbsView, [weak = weak_from_this()] {
            if (const auto self = weak.lock())
                self->keepBreadcrumbsEndInView();
        });
        return;
    }
    BreadcrumbsView& breadcrumbs = *m_widgets.breadcrumbsView;
    QScrollArea& scroll = *m_widgets.breadcrumbsScrollView;
    // At least as wide as the viewport: a path of 180 in a viewport of 300 gives 300, which leaves
    // a scroll range of 0.
    breadcrumbs.resize(std::max(breadcrumbs.preferredWidth(), scroll.viewport()->width()),
                       breadcrumbs.preferredHeight());
    // The path's end stays in view: the least scroll that shows the last point of the pieces.
    const double end = breadcrumbs.layoutChunks() + BreadcrumbsView::chunkPadding * 0.5;
    // The target is the last strip of the path, at most 1 wide. With an end of 500, breadcrumbs
    // 500 wide and a viewport of 300, left is 499 and right 500; from position 0 the right edge
    // lies beyond 300, so the bar moves to 500 - 300 = 200. For an empty path, max and min keep
    // both edges from passing zero or the end.
    const double left = std::max(end - 1, 0.0);
    const double right = left + std::min(end, 1.0);
    QScrollBar& bar = *scroll.horizontalScrollBar();
    // Set before the value, because a scroll bar clamps its value to the range it has.
    bar.setRange(0, std::max(0, breadcrumbs.width() - scroll.viewport()->width()));
    const int width = scroll.viewport()->width();
    if (left < bar.value())
        bar.setValue(int(std::floor(left)));
    else if (right > bar.value() + width)
        bar.setValue(int(std::ceil(right)) - width);
}

// --- Scrolling and geometry (list coordinates)

void PaneViewControllerImpl::scrollListTo(double top) {
    QScrollBar& bar = *m_widgets.listScrollView().verticalScrollBar();
    // The scroll bar clamps the value, so a top beyond the last position stops at the end.
    bar.setValue(int(std::lround(top)));
}

// The gate for the redrawing and scrolling methods, which hand over indices unchecked: with 5
// rows, 0 to 4 pass, while -1, 5 and any index in a list without a mode give none.
std::optional<QRectF> PaneViewControllerImpl::itemRect(std::int64_t index) const {
    const DisplayMode* mode = m_widgets.listView ? m_widgets.listView->displayMode() : nullptr;
    if (!mode || index < 0 || index >= controller().state().model().count())
        return std::nullopt;
    return mode->itemRect(index);
}

void PaneViewControllerImpl::scrollToItem(std::int64_t index) {
    const auto row = itemRect(index);
    if (!row)
        return;
    const ListView& list = *m_widgets.listView;
    // The list widget is as tall as what it shows, not as its content, so its top-left corner in
    // list coordinates is the scroll position.
    const QRectF visible(list.toList(QPointF(0, 0)), QSizeF(list.size()));
    if (visible.top() <= row->top() && row->bottom() <= visible.bottom())
        return;
    // A row above the view goes to its top edge, and one below moves up until its bottom shows.
    // With 100 to 300 visible, a row at 60 to 80 scrolls to 60 and a row at 320 to 340 to 100 +
    // (340 - 300) = 140.
    if (row->top() <= visible.top())
        scrollListTo(row->top());
    else if (visible.bottom() <= row->bottom())
        scrollListTo(visible.top() + (row->bottom() - visible.bottom()));
}

void PaneViewControllerImpl::ensureCurrentItemVisible() {
    scrollToItem(controller().state().model().currentIndex());
}

void PaneViewControllerImpl::showMenu(QMenu* menu) {
    // popup returns while the menu is still open, so the caller has to keep the menu alive beyond
    // this call.
    if (menu)
        menu->popup(m_widgets.listScrollView().mapToGlobal(QPoint(10, 10)));
}

// --- ListDelegateHost

MutableListModel& PaneViewControllerImpl::listModel() {
    return controller().state().model();
}

const DisplayMode* PaneViewControllerImpl::displayMode() const {
    return m_widgets.listView ? m_widgets.listView->displayMode() : nullptr;
}

bool PaneViewControllerImpl::isSingleColumn() const {
    const DisplayMode* mode = displayMode();
    return !mode || !mode->hasMultipleColumns();
}

double PaneViewControllerImpl::visibleHeight() const {
    return m_widgets.listView ? double(m_widgets.listView->height()) : 0.0;
}

// Never less than the visible height: content 120 high in a list of 400 gives 400.
double PaneViewControllerImpl::frameHeight() const {
    return m_widgets.listView ? std::max(m_widgets.listView->contentHeight(), visibleHeight()) : 0.0;
}

bool PaneViewControllerImpl::rightClickSelect() const {
    return (*m_configuration)[TableConfiguration::rightClickSelect()];
}

void PaneViewControllerImpl::redrawTableHeader() {
    m_widgets.tableHeaderView->update();
}

std::shared_ptr<PaneContext> PaneViewControllerImpl::paneContext() const {
    return m_controller.lock();
}

std::shared_ptr<WindowContext> PaneViewControllerImpl::windowContext() const {
    const auto pane = m_controller.lock();
    return pane ? pane->windowContext() : nullptr;
}

std::shared_ptr<ActionRepository> PaneViewControllerImpl::actionRepository() const {
    const auto pane = m_controller.lock();
    return pane ? pane->environment().actions : nullptr;
}

// Does nothing once the pane has gone or while it has no window controller.
void PaneViewControllerImpl::becomeActivePane() {
    const auto pane = m_controller.lock();
    if (!pane)
        return;
    if (const auto window = pane->windowController())
        window->setActivePane(pane);
}

void PaneViewControllerImpl::dropFiles(const std::vector<File>& files, const File& target, CopyMode mode) {
    if (const auto pane = m_controller.lock())
        pane->dropFiles(files, target, mode);
}

// --- The table header

void PaneViewControllerImpl::columnWidthChanged() {
    // The header writes the new width into the states it gets from columns(), so the list needs no
    // more than a redraw here.
    m_widgets.listView->update();
}

void PaneViewControllerImpl::columnClicked(const std::shared_ptr<const TableColumn>& column) {
    const auto pane = m_controller.lock();
    const auto model = pane ? pane->model() : nullptr;
    if (!model || !column)
        return;
    // No ordering from orderingAfterClick leaves the model as it is. The header is not touched
    // here; it takes its ordering through setHeaderOrdering.
    if (const auto ordering = orderingAfterClick(model->ordering(), *column))
        model->setOrdering(*ordering);
}

// The pointer leads into the pane's state, and the lock ends with this call. Use it at once and do
// not keep it; it is null when the pane has gone.
std::vector<std::shared_ptr<TableColumnState>>* PaneViewControllerImpl::columns() {
    const auto pane = m_controller.lock();
    if (!pane)
        return nullptr;
    // The header changes the widths inside the states, never the list itself.
    return const_cast<std::vector<std::shared_ptr<TableColumnState>>*>(&pane->state().columns());
}

// --- The status line

void PaneViewControllerImpl::showNotification(const NotificationMessage& message) {
    // The status bar exists from setUp until the destructor; messages outside that time are
    // dropped, as are the status texts below.
    if (m_statusBar)
        m_statusBar->showNotification(message);
}

void PaneViewControllerImpl::addStatusText(const std::shared_ptr<StatusText>& text) {
    if (m_statusBar)
        m_statusBar->setStatusText(text);
}

void PaneViewControllerImpl::removeStatusText(const std::string& id) {
    if (m_statusBar)
        m_statusBar->removeStatusText(id);
}

} // namespace tovra
