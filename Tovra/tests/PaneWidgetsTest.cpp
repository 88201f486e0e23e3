/*
 * Checks parts around a pane: the quick select field and the split dividers under a changing
 * theme, the actions that clear a terminal, and the pane view that passes calls on to its view
 * controller. Colours are checked by drawing a widget into an image and reading single pixels.
 * Tests that build widgets create the application object first, because Qt needs it before any
 * widget. Fakes and recorded calls stand for the terminal, the status bar and the scrolling.
 */
#include "ListModelTestSupport.h"
#include "PaneFakes.h"
#include "Tovra/Actions/ActionRepositoryImpl.h"
#include "Tovra/Actions/CoreActionProvider.h"
#include "Tovra/Actions/Terminal/ClearTerminalActions.h"
#include "Tovra/ListView/ListView.h"
#include "Tovra/Panes/PaneControllerImpl.h"
#include "Tovra/Panes/PaneViewImpl.h"
#include "Tovra/Panes/QuickSelectTextField.h"
#include "Tovra/Panes/SplitViews.h"
#include "Tovra/Shell/ExtensionList.h"
#include "Tovra/tests/WidgetApplication.h"
#include "TovraApi/Theme/Theme.h"
#include "TovraApi/tests/support/TwoLayerConfiguration.h"

#include <QApplication>
#include <QEnterEvent>
#include <QImage>
#include <QLabel>
#include <gtest/gtest.h>
#include <thread>

namespace tovra {
namespace {

using WidgetApplication = test::WidgetApplication;

// A configuration whose theme the test switches.
class ThemedConfiguration final : public Configuration {
public:
    // Parses an empty theme at once, so theme() has an object to return even if a test never sets
    // one.
    explicit ThemedConfiguration(const std::string& user = "") : m_layers(user, "") { setTheme(""); }

    void setTheme(const std::string& text) {
        // The old Theme is destroyed here, so a reference taken from theme() earlier is no longer
        // valid. Views must ask again when they reload.
        m_theme =
            std::make_unique<Theme>(Theme::fromNodra(*nodra::parse(text, nodra::Options::config)->root()));
    }
    // Stays the same across a theme switch, so the tests call reloadConfiguration themselves.
    std::int64_t counter() const override { return 0; }
    void readValues(ConfigurationKind kind, const ConfigurationPath& path,
                    const std::function<bool(const nodra::NodraValue&)>& use) const override {
        m_layers.readValues(kind, path, use);
    }
    void write(ConfigurationKind, const ConfigurationPath&, nodra::ValuePtr) override {}
    void remove(ConfigurationKind, const ConfigurationPath&) override {}
    const Theme& theme() const override { return *m_theme; }

private:
    test::TwoLayerConfiguration m_layers;
    std::unique_ptr<Theme> m_theme;
};

// Draws the widget through grab(), which works without showing it. The point is in image pixels,
// which equal widget coordinates only at a device pixel ratio of 1.
QColor pixel(QWidget& widget, QPoint point) {
    return widget.grab().toImage().pixelColor(point);
}

TEST(QuickSelectTextFieldTest, TakesTheStatusBarColoursAndFont) {
    const WidgetApplication app;
    auto configuration = std::make_shared<ThemedConfiguration>("fonts: {statusBar: [\"Monospace\", 17]}");
    configuration->setTheme("statusBar { background: #102030, text: #F0E0D0 }");
    QuickSelectTextField field(configuration);
    // A short text in a field 80 pixels wide leaves x = 75 free of letters, so the pixel read
    // there is plain background.
    field.setText("que");
    field.resize(80, 20);
    EXPECT_EQ(field.focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(field.palette().color(QPalette::Base), QColor("#102030"));
    EXPECT_EQ(field.palette().color(QPalette::Text), QColor("#F0E0D0"));
    // The configured size is drawn in pixels, as every view draws configured fonts.
    EXPECT_EQ(field.font().pixelSize(), 17);
    EXPECT_EQ(pixel(field, QPoint(75, 3)), QColor("#102030"));
    EXPECT_NE(pixel(field, QPoint(0, 0)), QColor("#102030")) << "rounded corners";

    configuration->setTheme("statusBar { background: #405060 }");
    // The new theme takes effect through this call; the field has to read its colours from the
    // configuration again.
    field.reloadConfiguration();
    EXPECT_EQ(pixel(field, QPoint(75, 3)), QColor("#405060"));
}

TEST(SplitViewTest, DividersTakeTheSeparatorColourAndFollowAThemeSwitch) {
    const WidgetApplication app;
    auto configuration = std::make_shared<ThemedConfiguration>();
    configuration->setTheme("base { separator: #FF0000 }");
    CustomSplitView view(Qt::Horizontal, configuration);
    view.addWidget(new QLabel("left"));
    view.addWidget(new QLabel("right"));
    view.resize(200, 50);
    view.show();
    // QSplitter keeps a hidden handle 0 before the first widget, so the divider between two
    // widgets is handle 1.
    QSplitterHandle* divider = view.handle(1);
    // With a width of 0 there would be no pixel to read.
    ASSERT_GT(divider->width(), 0);
    EXPECT_EQ(pixel(*divider, QPoint(0, 10)), QColor("#FF0000"));

    configuration->setTheme("base { separator: #00FF00 }");
    view.reloadConfiguration();
    EXPECT_EQ(pixel(*divider, QPoint(0, 10)), QColor("#00FF00"));
}

TEST(SplitViewTest, ACollapsedTerminalShowsNoResizeCursor) {
    const WidgetApplication app;
    TerminalSplitView view(std::make_shared<ThemedConfiguration>());
    view.addWidget(new QLabel("panes"));
    view.addWidget(new QLabel("terminal"));
    view.resize(200, 300);
    view.show();
    QSplitterHandle* divider = view.handle(1);
    // Sends the enter event straight to the divider and then reads its cursor, so no real mouse is
    // needed. It is called anew after each change of sizes, as the cursor depends on whether the
    // terminal is collapsed at that time.
    const auto hover = [&] {
        QEnterEvent enter(QPointF(5, 0), QPointF(5, 0), QPointF(5, 0));
        QCoreApplication::sendEvent(divider, &enter);
        return divider->cursor().shape();
    };
    // A size of 0 for the second widget is what collapsed means here; with 100 for the terminal
    // the divider can be dragged and shows the vertical split cursor.
    view.setSizes({300, 0});
    EXPECT_TRUE(view.isTerminalCollapsed());
    EXPECT_EQ(hover(), Qt::ArrowCursor);
    view.setSizes({200, 100});
    EXPECT_FALSE(view.isTerminalCollapsed());
    EXPECT_EQ(hover(), Qt::SplitVCursor);
}

TEST(ClearTerminalActionsTest, ClearTheActivePanesTerminalOrNothing) {
    test::ModelFixture list;
    auto viewController = std::make_shared<test::panes::FakeViewController>();
    // Built with no window and an empty environment, so the actions can reach a terminal only
    // through the pane itself.
    auto pane = std::make_shared<PaneControllerImpl>(
        "pane", std::weak_ptr<WindowController>(), viewController,
        std::make_shared<PaneViewImpl>(viewController, list.model), std::make_unique<PaneHistoryImpl>(),
        PaneControllerImpl::Environment{});
    const ActionContext context(nullptr, pane, nullptr);
    const ClearTerminalBufferAction buffer;
    const ClearTerminalScrollBufferAction scroll;
    EXPECT_EQ(buffer.deprecatedId(), "core.clear.terminal.buffer");
    EXPECT_EQ(scroll.id(), "core.terminal.clear.scroll");
    EXPECT_EQ(scroll.menuName(), "Clear Terminal Scroll buffer");

    // The action applies even before the pane has a terminal; apply() is where a missing one is
    // passed over.
    EXPECT_TRUE(buffer.isApplicable(context));
    buffer.apply(context); // no terminal: nothing happens
    scroll.apply(context);
    EXPECT_TRUE(viewController->bar.log.empty()) << "nothing is reported";

    auto terminal = std::make_shared<test::panes::FakeTerminal>();
    // The context made earlier is used again: it holds the pane, and the terminal is looked up
    // when an action is applied.
    pane->setPaneTerminal(terminal);
    buffer.apply(context);
    scroll.apply(context);
    // The scroll action runs twice so that the counts differ, 1 and 2, and a mix-up of the two
    // actions would show.
    scroll.apply(context);
    EXPECT_EQ(terminal->bufferClears, 1);
    EXPECT_EQ(terminal->scrollBufferClears, 2);
}

TEST(ClearTerminalActionsTest, TheApplicationRegistersThemUnderBothIdentifiers) {
    auto configuration = std::make_shared<test::TwoLayerConfiguration>("", "");
    // The core provider is the only source of actions, and the configuration adds none, so the ids
    // found below come from the application's own registration.
    ActionRepositoryImpl repository(ActionRepositoryImpl::Sources{
        [] { return std::vector<std::shared_ptr<ActionProvider>>{std::make_shared<CoreActionProvider>()}; },
        configuration, [] { return std::vector<nodra::ValuePtr>{}; }});
    // Each pair is the id asked for and the id of the action found. The deprecated ids lead to the
    // action that reports the current one, so stored references to them still resolve.
    for (const auto& [id, expected] : std::vector<std::pair<std::string, std::string>>{
             {"core.terminal.clear.buffer", "core.terminal.clear.buffer"},
             {"core.clear.terminal.buffer", "core.terminal.clear.buffer"},
             {"core.terminal.clear.scroll", "core.terminal.clear.scroll"},
             {"core.clear.terminal.scroll.buffer", "core.terminal.clear.scroll"},
             {"core.unmount", "core.unmount"},
             {"core.eject", "core.eject"},
         }) {
        const auto action = repository.action(id);
        ASSERT_TRUE(action) << id;
        EXPECT_EQ(action->id(), expected);
    }
    EXPECT_TRUE(std::dynamic_pointer_cast<TerminalAction>(repository.action("core.clear.terminal.buffer")));
}

TEST(PaneViewTest, StatusTextsReachTheMainThreadAndAClosedPaneIgnoresEverything) {
    test::WidgetApplication app;
    test::ModelFixture list;
    auto viewController = std::make_shared<test::panes::FakeViewController>();
    PaneViewImpl view(viewController, list.model);
    EXPECT_EQ(view.currentItemRect(), std::nullopt) << "an empty list";

    list.fs->addFile("/f/a");
    list.loadAndSettle("/f");
    list.model->setCurrentIndex(1);
    // Rows are 20 high, so row 1 starts at y = 20. With the list scrolled by 30 below, the same
    // row starts at 20 - 30 = -10, partly above the visible area.
    EXPECT_EQ(view.currentItemRect(), (ostrel::Rect{{0, 20}, {100, 20}}));
    // In a scrolled list the row is where the list view draws it, which is where pop-ups go.
    ListView scrolled;
    scrolled.setScrollOffset(30);
    viewController->list = &scrolled;
    EXPECT_EQ(view.currentItemRect(), (ostrel::Rect{{0, -10}, {100, 20}}));
    // Detaches the local list view, so the checks that follow no longer go through it.
    viewController->list = nullptr;
    list.model->setCurrentIndex(0);
    view.ensureCurrentItemVisible();
    EXPECT_EQ(viewController->scrolledTo, (std::vector<std::int64_t>{0}));

    // The thread is joined before the log is read, so an empty log means that the call was queued,
    // not that it was still on its way. The drain then runs it on the test's own thread, which
    // acts as the main one.
    std::thread([&] {
        view.addStatusText(std::make_shared<StatusText>("t", "text", StatusText::Position::ending));
    }).join();
    EXPECT_TRUE(viewController->bar.log.empty()) << "not before the main queue ran";
    platform::MainQueue::shared().drain();
    EXPECT_EQ(viewController->bar.log, (std::vector<std::string>{"add t text"}));
    EXPECT_EQ(viewController->bar.threads.back(), std::this_thread::get_id());

    // The view does not keep its controller alive, so this ends it as closing a pane would. From
    // here on calls must do nothing, and queries must answer with no value or null.
    viewController.reset();
    view.removeStatusText("t");
    view.showNotification(NotificationMessage("n", "gone", NotificationMessage::Duration::short_));
    view.ensureCurrentItemVisible();
    view.popUpMenu(nullptr);
    EXPECT_EQ(view.currentItemRect(), std::nullopt);
    EXPECT_EQ(view.listView(), nullptr);
}

} // namespace
} // namespace tovra
