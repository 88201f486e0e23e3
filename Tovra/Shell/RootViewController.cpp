/*
 * Builds the widget tree of a main window and connects it to the window controller. The
 * constructor stacks the title strip, the terminal split view and the bottom bar; the tab
 * containers and the action bar are put in afterwards through placeTabContainer and
 * placeActionBar. Qt's parent ownership holds the views, while the QPointer members only watch
 * them. Window events go on to the weakly held controller, and the handlers that need it cope with
 * its absence.
 */
#include "Tovra/Shell/RootViewController.h"

#include "Tovra/Config/BehaviorConfiguration.h"
#include "Tovra/ListView/ActionBarView.h"
#include "Tovra/Panes/SplitViews.h"
#include "Tovra/Panes/TabBarView.h"
#include "Tovra/Shell/SplitViewForFileListView.h"
#include "Tovra/Shell/TitleView.h"
#include "Tovra/Shell/WindowControllerImpl.h"
#include "Tovra/UI/GoodProgressBar.h"
#include "Tovra/UI/ReloadConfigurationRecursively.h"
#include "TovraApi/Configuration/Configuration.h"
#include "TovraApi/Theme/Theme.h"
#include "TovraApi/Theme/ThemeAppearance.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace tovra {

namespace {

constexpr int windowProgressBarWidth = 120;
constexpr int windowProgressBarHeight = 10;

QWidget* makeSideView(TabBarView* bar) {
    auto* side = new QWidget;
    auto* layout = new QVBoxLayout(side);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The bar gets no stretch, so the container that placeTabContainer adds below it takes the
    // remaining height.
    layout->addWidget(bar);
    return side;
}

} // namespace

void RootViewController::WindowDeleter::operator()(MainWindow* window) const {
    // Close handling of the window may still be on the stack here, so a closing or closed window
    // is hidden and left to the event loop to delete; any other is deleted at once.
    if (!window->isClosing() && !window->hasClosed()) {
        delete window;
        return;
    }
    window->hide();
    window->deleteLater();
}

// MainWindow receives this object before the view pointers are constructed, as they are declared
// after m_window, so its constructor must not ask for views.
RootViewController::RootViewController(std::shared_ptr<Configuration> configuration)
    : m_configuration(std::move(configuration)), m_window(new MainWindow(*this)) {
    auto* root = new QWidget;
    auto* rootLayout = new QVBoxLayout(root);
    rootLayout->setContentsMargins(0, 0, 0, 0);
    rootLayout->setSpacing(0);

    // No height under the window manager's title bar.
    m_titleView = new TitleView(m_configuration);
    rootLayout->addWidget(m_titleView);

    m_terminalSplitView = new TerminalSplitView(m_configuration);
    m_splitView = new SplitViewForFileListView(m_configuration);
    m_leftTabBar = new TabBarView(m_configuration);
    m_rightTabBar = new TabBarView(m_configuration);
    m_leftSide = makeSideView(m_leftTabBar);
    m_rightSide = makeSideView(m_rightTabBar);
    m_splitView->addWidget(m_leftSide);
    m_splitView->addWidget(m_rightSide);

    m_terminalContainer = new QWidget;
    m_terminalContainer->setObjectName(QStringLiteral("terminalContainer"));
    m_terminalSplitView->addWidget(m_splitView);
    m_terminalSplitView->addWidget(m_terminalContainer);
    // The file area cannot be collapsed and takes the extra space on a resize; the sizes 1 and 0
    // start the terminal container without any space.
    m_terminalSplitView->setCollapsible(0, false);
    m_terminalSplitView->setStretchFactor(0, 1);
    m_terminalSplitView->setSizes({1, 0});
    rootLayout->addWidget(m_terminalSplitView, 1);

    m_bottomBar = new QWidget;
    auto* bottomLayout = new QHBoxLayout(m_bottomBar);
    bottomLayout->setContentsMargins(0, 0, 4, 0);
    bottomLayout->setSpacing(4);
    m_progressBar = new GoodProgressBar;
    m_progressBar->setFixedSize(windowProgressBarWidth, windowProgressBarHeight);
    m_progressBar->setVisible(false);
    // placeActionBar removes this spacer by index 0, so it must stay the first item.
    bottomLayout->addStretch(1);
    bottomLayout->addWidget(m_progressBar, 0, Qt::AlignVCenter);
    rootLayout->addWidget(m_bottomBar);

    m_window->setCentralWidget(root);
}

RootViewController::~RootViewController() {
    // The window was given a reference to this object and can outlive it when WindowDeleter defers
    // the deletion, so it is detached while the members still exist.
    m_window->detach();
}

void RootViewController::setWindowController(const std::shared_ptr<WindowControllerImpl>& controller) {
    m_windowController = controller;
    if (m_titleView)
        m_titleView->setWindowContext(controller);
}

SplitViewForFileListView* RootViewController::splitView() const {
    return m_splitView;
}

TitleView* RootViewController::titleView() const {
    return m_titleView;
}

GoodProgressBar* RootViewController::progressBar() const {
    return m_progressBar;
}

ActionBarView* RootViewController::actionBarView() const {
    return m_actionBar;
}

QWidget* RootViewController::terminalContainerView() const {
    return m_terminalContainer;
}

TabBarView* RootViewController::tabBar(TabPosition side) const {
    return side == TabPosition::left ? m_leftTabBar.data() : m_rightTabBar.data();
}

QWidget* RootViewController::tabContainer(TabPosition side) const {
    return side == TabPosition::left ? m_leftTabs.data() : m_rightTabs.data();
}

void RootViewController::placeTabContainer(TabPosition side, QWidget* container) {
    QWidget* sideView = side == TabPosition::left ? m_leftSide : m_rightSide;
    static_cast<QVBoxLayout*>(sideView->layout())->addWidget(container, 1);
    (side == TabPosition::left ? m_leftTabs : m_rightTabs) = container;
}

void RootViewController::placeActionBar(ActionBarView* bar) {
    m_actionBar = bar;
    auto* layout = static_cast<QHBoxLayout*>(m_bottomBar->layout());
    // The bar takes the place of the spacer that kept the progress bar on the right.
    delete layout->takeAt(0);
    layout->insertWidget(0, bar, 1);
}

int RootViewController::separatorPosition() const {
    const int width = m_splitView->width();
    if (width <= 0)
        return 50;
    // Widened to 64 bits before multiplying. A divider at 339 in a width of 1000 gives 33900 /
    // 1000, so 33.
    return int(std::int64_t(m_splitView->dividerPosition()) * 100 / width);
}

void RootViewController::reloadConfiguration() {
    ThemeAppearances::applyAppearance(*m_window, m_configuration->theme().appearance());
    updateTabBarsVisibility();
    reloadConfigurationRecursively(m_window->centralWidget());
}

void RootViewController::updateTabBarsVisibility() {
    const auto controller = windowController();
    const bool always = m_configuration->get(BehaviorConfiguration::alwaysShowTabBar());
    for (const auto side : {TabPosition::left, TabPosition::right}) {
        TabBarView* bar = tabBar(side);
        const std::int64_t count = controller ? controller->tabCount(side) : 0;
        const bool hidden = count < 2 && !always;
        // isHidden reports the bar's own flag, not whether it is on screen, so the comparison also
        // works before the window is shown. Without a controller the count is 0, and the bar hides
        // unless the setting shows it always.
        if (bar->isHidden() != hidden) {
            bar->setHidden(hidden);
            bar->updateGeometry();
            bar->update();
        }
    }
}

QSplitter* RootViewController::terminalSplitView() const {
    return m_terminalSplitView;
}

void RootViewController::viewDidAppear() {
    // Done here rather than in the constructor because the split view gets its width from the
    // shown window's layout.
    m_splitView->setDividerPercent(m_startingSeparatorPosition);
    // The frame and its decorations are known once the window is shown.
    m_titleView->updateHeight();
}

void RootViewController::windowDidBecomeKey() {
    if (m_titleView)
        m_titleView->update();
    // The locked pointer keeps the controller alive for the length of the call.
    if (const auto controller = windowController())
        controller->windowDidBecomeKey();
}

void RootViewController::windowDidResignKey() {
    if (m_titleView)
        m_titleView->update();
    if (const auto controller = windowController())
        controller->windowDidResignKey();
}

bool RootViewController::windowShouldClose() {
    const auto controller = windowController();
    // Without a controller there is nobody to object, so the window may close.
    return !controller || controller->windowShouldClose();
}

void RootViewController::windowWillClose() {
    if (const auto controller = windowController())
        controller->windowWillClose();
}

void RootViewController::navigate(bool back) {
    if (const auto controller = windowController())
        controller->runRepositoryAction(back ? "core.back" : "core.forward");
}

} // namespace tovra
