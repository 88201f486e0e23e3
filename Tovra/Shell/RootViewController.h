#pragma once

#include "Tovra/Shell/MainWindow.h"
#include "Tovra/Terminal/TerminalArea.h"
#include "TovraApi/Configuration/ConfigurationListener.h"
#include "TovraApi/UI/TabPosition.h"

#include <QPointer>
#include <memory>

namespace tovra {

class ActionBarView;
class Configuration;
class GoodProgressBar;
class RootViewController;
class SplitViewForFileListView;
class TabBarView;
class TerminalSplitView;
class TitleView;
class WindowControllerImpl;

// The views of one main window and the window itself: the title strip, the two sides (each a tab bar over a
// tab container) in a snapping split view above the terminal area, then the action bar and the task
// progress bar.
//
// It places the new window, applies the divider's starting position when the window is first shown, hides
// single-tab tab bars, redraws the title strip when the window becomes or stops being the active window,
// restyles the window on configuration reloads and passes the window's activation, close and navigation
// events to its window controller (held weakly). Main thread only.
class RootViewController final : public ConfigurationListener, public TerminalArea {
public:
    explicit RootViewController(std::shared_ptr<Configuration> configuration);
    ~RootViewController() override;

    MainWindow* window() const { return m_window.get(); }

    std::shared_ptr<WindowControllerImpl> windowController() const { return m_windowController.lock(); }
    void setWindowController(const std::shared_ptr<WindowControllerImpl>& controller);

    // The divider's position in percent applied when the window is first shown; 50 until set.
    int startingSeparatorPosition() const { return m_startingSeparatorPosition; }
    void setStartingSeparatorPosition(int percent) { m_startingSeparatorPosition = percent; }

    SplitViewForFileListView* splitView() const;
    // The title strip at the top; its window context is the window controller.
    TitleView* titleView() const;
    TabBarView* tabBar(TabPosition side) const;
    // The side's tab container, once placed.
    QWidget* tabContainer(TabPosition side) const;
    // Puts the side's tab container below its tab bar; the view takes it over.
    void placeTabContainer(TabPosition side, QWidget* container);
    GoodProgressBar* progressBar() const;
    ActionBarView* actionBarView() const;
    // A place for the action bar, which the window controller fills.
    void placeActionBar(ActionBarView* bar);

    // The left side's width in percent of the split view, truncated; 50 while the split view has no width.
    int separatorPosition() const;

    // The theme's palette for the window, then the tab bars' visibility, then every view of the window that
    // listens to the configuration (a view before its children).
    void reloadConfiguration() override;
    // A side's tab bar is hidden while the side has fewer than two tabs, unless the configuration says to
    // show it always.
    void updateTabBarsVisibility();

    // --- TerminalArea ---
    QSplitter* terminalSplitView() const override;
    QWidget* terminalContainerView() const override;

    // Window events, from MainWindow.
    void viewDidAppear();
    void windowDidBecomeKey();
    void windowDidResignKey();
    // False keeps the window open.
    bool windowShouldClose();
    void windowWillClose();
    // A mouse's back (true) or forward button.
    void navigate(bool back);

private:
    struct WindowDeleter {
        void operator()(MainWindow* window) const;
    };

    std::shared_ptr<Configuration> m_configuration;
    std::weak_ptr<WindowControllerImpl> m_windowController;
    int m_startingSeparatorPosition = 50;
    std::unique_ptr<MainWindow, WindowDeleter> m_window;
    QPointer<TitleView> m_titleView;
    QPointer<TerminalSplitView> m_terminalSplitView;
    QPointer<QWidget> m_terminalContainer;
    QPointer<SplitViewForFileListView> m_splitView;
    QPointer<TabBarView> m_leftTabBar;
    QPointer<TabBarView> m_rightTabBar;
    QPointer<QWidget> m_leftSide;
    QPointer<QWidget> m_rightSide;
    QPointer<QWidget> m_leftTabs;
    QPointer<QWidget> m_rightTabs;
    QPointer<QWidget> m_bottomBar;
    QPointer<ActionBarView> m_actionBar;
    QPointer<GoodProgressBar> m_progressBar;
};

} // namespace tovra
