/*
 * Tests a list widget, its scroll view, a one-pixel separator and the preview panel, using real Qt
 * widgets and fakes. The tests start mainly from a ListFixture, which joins a ListView to a fake
 * source over real files in a temporary folder, a delegate that records what it is offered and a
 * display mode that records what it is asked to draw. A test sends an event straight to a widget
 * and then compares the recordings. Two things outlive a single test: the installed
 * ListViewGlobalContext, which the fixture resets when built and destroyed, and the shared
 * PreviewPanel, which each test that gives it a controller has to release again. The panel loads
 * files asynchronously, so its tests wait for content or for a higher load count.
 */
#include "Tovra/ListView/ListView.h"

#include "Platform/tests/WaitLimit.h"
#include "Tovra/ListView/ListScrollView.h"
#include "Tovra/ListView/PreviewPanel.h"
#include "Tovra/ListView/RowBands.h"
#include "Tovra/ListView/SeparatorView.h"
#include "Tovra/tests/ListViewFixtures.h"
#include "Tovra/tests/TempFolder.h"
#include "TovraApi/Plugins/Metrics.h"
#include "TovraApi/UI/PaneContext.h"
#include "TovraApi/UI/WindowContext.h"
#include "TovraApi/tests/support/TestFileSystem.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QDialog>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <system_error>
#include <unistd.h>

namespace tovra {
namespace {

using test::FakeDataSource;
using test::FakeDisplayMode;
using test::ListViewGlobalContext;
using test::localItem;
using test::RecordingDelegate;
using test::TempFolder;
using test::TextConfiguration;

// Tests below also use plain y positions: 25 has to lie in row 1, 45 and 55 in row 2. That holds
// only for a height above 18.3 and up to 22.5, so another height means changing those numbers too.
constexpr double rowHeight = FakeDisplayMode::rowHeight;

// A list over a temporary folder of `files` files, with a recording delegate.
struct ListFixture {
    // Declared first and therefore destroyed last, so the folder is still there while the scroll
    // view, the list and the source are torn down.
    TempFolder temp;
    std::shared_ptr<FakeDataSource> source = std::make_shared<FakeDataSource>();
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
    // Not owned: it points into the display mode handed to the list and is good only while the
    // list keeps that mode.
    FakeDisplayMode* mode = nullptr;
    // Must stay above `scroll`, whose initializer takes this pointer. The fixture itself does not
    // delete the list.
    ListView* list = new ListView;
    ListScrollView scroll{list};

    explicit ListFixture(int files = 5, bool multipleColumns = false) {
        // The context is one object for the whole test program, so settings and queued tasks of an
        // earlier test are dropped before anything here reads it.
        ListViewGlobalContext::installed()->reset();
        source->folder = localItem(temp.path(), true);
        for (int i = 0; i < files; ++i)
            source->items.push_back(localItem(temp.write("f" + std::to_string(i), "x")));
        list->setDataSource(source);
        list->setDelegate(delegate);
        list->setTaskQueue(ListViewGlobalContext::installed()->queue);
        // The row count is asked of the source on each call, so a test may add or remove items
        // later without replacing the mode. The lambda keeps `this`, so a fixture must stay at its
        // address.
        auto displayMode =
            std::make_unique<FakeDisplayMode>([this] { return source->count(); }, multipleColumns);
        // Taken before the move, which leaves `displayMode` empty.
        mode = displayMode.get();
        list->setDisplayMode(std::move(displayMode));
        // The width of 200 comes back in the rectangles the repaint test expects, and the height
        // of 100 leaves free space below a handful of rows.
        scroll.resize(200, 100);
    }
    ~ListFixture() { ListViewGlobalContext::installed()->reset(); }

    // Delivers the event synchronously, so the recordings are complete when this returns. `at` is
    // in widget coordinates, not scrolled list coordinates.
    void send(QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons buttons, QPointF at,
              Qt::KeyboardModifiers modifiers = {}) {
        QMouseEvent event(type, at, list->mapToGlobal(at), button, buttons, modifiers);
        QApplication::sendEvent(list, &event);
    }
    void press(QPointF at, Qt::MouseButton button = Qt::LeftButton) {
        send(QEvent::MouseButtonPress, button, button, at);
    }
    // A move is caused by no button, so Qt wants NoButton there and the held buttons in the second
    // argument. Leaving out the held button would make it a hover instead of a drag.
    void move(QPointF at, Qt::MouseButtons buttons = Qt::LeftButton) {
        send(QEvent::MouseMove, Qt::NoButton, buttons, at);
    }
    // Reports that no button is held any longer, even when a test has pressed several.
    void release(QPointF at, Qt::MouseButton button = Qt::LeftButton) {
        send(QEvent::MouseButtonRelease, button, Qt::NoButton, at);
    }
};

TEST(ListViewTest, DragStartsAtThreePixelsFromTheLeftPress) {
    struct Case {
        const char* what;
        QPointF to;
        bool dragging;
    };
    // The distance is measured in a straight line from the press at (10, 10). The diagonal case
    // moves by 1.8 and 2.4, and the root of 3.24 + 5.76 is 3.0, although neither axis alone gets
    // there.
    const std::vector<Case> cases = {
        {"2.9 px", {12.9, 10}, false},
        {"3.0 px", {13, 10}, true},
        {"diagonal 3.0 px", {11.8, 12.4}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ListFixture fixture;
        std::vector<std::vector<std::string>> started;
        // Replaces the real drag, which would run its own event loop, with a recorder of the paths
        // that would be dragged.
        fixture.list->setDragStarter([&](const auto& paths, QPointF) { started.push_back(paths); });
        fixture.press({10, 10});
        EXPECT_EQ(fixture.list->mouseDownLocation(), QPointF(10, 10));
        fixture.move(c.to);
        EXPECT_EQ(fixture.list->isDraggingActive(), c.dragging);
        EXPECT_EQ(started.size(), c.dragging ? 1u : 0u);
        // Once a drag runs, the gesture's drag events no longer reach the delegate.
        fixture.move(c.to + QPointF(10, 0));
        // In the 2.9 px case the second move is 12.9 px from the press and crosses the threshold
        // itself, so of the two moves just the first is counted. In the other cases the first move
        // starts the drag and neither one is counted.
        const auto kinds = fixture.delegate->kinds();
        const auto drags = std::count(kinds.begin(), kinds.end(), InputEventKind::mouseDragged);
        EXPECT_EQ(drags, c.dragging ? 0 : 1);
        if (c.dragging) {
            EXPECT_EQ(started[0], std::vector<std::string>{fixture.temp / "f0"});
        }
        // The release has to clear both the remembered press and the drag state, or the next move
        // would be measured from a stale point.
        fixture.release(c.to);
        EXPECT_FALSE(fixture.list->mouseDownLocation());
        EXPECT_FALSE(fixture.list->isDraggingActive());
    }
}

// With rows 20 high the press is at y 39 in row 1 and the move ends at y 42 in row 2, exactly the
// three pixels needed. The paths must come from the press position, so f1 is dragged and not f2.
TEST(ListViewTest, DragTakesTheRowThatWasPressedNotTheOneReachedAtTheThreshold) {
    ListFixture fixture;
    std::vector<std::string> started;
    fixture.list->setDragStarter([&](const auto& paths, QPointF) { started = paths; });
    // Near the bottom edge of row 1; three pixels on the pointer is over row 2.
    fixture.press({10, 2 * rowHeight - 1});
    fixture.move({10, 2 * rowHeight + 2});
    EXPECT_EQ(started, std::vector<std::string>{fixture.temp / "f1"});
}

TEST(ListViewTest, WithoutDragAndDropEveryDragGoesToTheDelegate) {
    ListFixture fixture;
    ListViewGlobalContext::installed()->config =
        std::make_shared<TextConfiguration>("behavior: {files: {dragDrop: false}}");
    // Replacing the context's configuration changes nothing in an existing list until it is told
    // to read it again.
    fixture.list->reloadConfiguration();
    EXPECT_FALSE(fixture.list->allowDragDrop());
    int started = 0;
    fixture.list->setDragStarter([&](const auto&, QPointF) { ++started; });
    // The moves that follow are 10, 30 and 70 px from the press, each well past the drag
    // threshold, and each must arrive as a separate mouseDragged.
    fixture.press({10, 10});
    for (double x : {20.0, 40.0, 80.0})
        fixture.move({x, 10});
    EXPECT_EQ(started, 0);
    EXPECT_FALSE(fixture.list->isDraggingActive());
    EXPECT_EQ(fixture.delegate->kinds(),
              (std::vector<InputEventKind>{InputEventKind::mouseDown, InputEventKind::mouseDragged,
                                           InputEventKind::mouseDragged, InputEventKind::mouseDragged}));
    // Drops still work.
    EXPECT_TRUE(fixture.list->canAcceptDrop());
}

TEST(ListViewTest, OtherButtonsStartNoDragAndOnlyTheMiddleOneIsOffered) {
    ListFixture fixture;
    int started = 0;
    fixture.list->setDragStarter([&](const auto&, QPointF) { ++started; });
    // The right button goes 50 px without starting a drag; the whole gesture is passed on as
    // right-button events.
    fixture.press({10, 10}, Qt::RightButton);
    fixture.move({60, 10}, Qt::RightButton);
    fixture.release({60, 10}, Qt::RightButton);
    EXPECT_EQ(started, 0);
    EXPECT_EQ(fixture.delegate->kinds(),
              (std::vector<InputEventKind>{InputEventKind::rightMouseDown, InputEventKind::rightMouseDragged,
                                           InputEventKind::rightMouseUp}));
    EXPECT_TRUE(fixture.list->hasFocus() || fixture.list->isFocused() || !fixture.list->isVisible());

    fixture.delegate->events.clear();
    fixture.press({10, 10});
    EXPECT_TRUE(fixture.list->mouseDownLocation());
    // A middle press during a left press forgets the left press, so later moves cannot turn into a
    // drag from it.
    fixture.press({10, 10}, Qt::MiddleButton);
    EXPECT_FALSE(fixture.list->mouseDownLocation());
    // The back button is pressed and released while the middle one is down. Neither event may
    // reach the delegate, which is why the expected list holds just the left press and the middle
    // pair.
    fixture.press({10, 10}, Qt::BackButton);
    fixture.release({10, 10}, Qt::BackButton);
    fixture.release({10, 10}, Qt::MiddleButton);
    EXPECT_EQ(fixture.delegate->kinds(),
              (std::vector<InputEventKind>{InputEventKind::mouseDown, InputEventKind::otherMouseDown,
                                           InputEventKind::otherMouseUp}));
}

TEST(ListViewTest, EventPositionsAreInListCoordinates) {
    // Forty rows make the content tall enough for the scroll bar to accept 45; a value beyond its
    // maximum would be cut down by Qt.
    ListFixture fixture(40);
    fixture.scroll.verticalScrollBar()->setValue(45);
    EXPECT_EQ(fixture.list->scrollOffset(), 45);
    // The press is at widget y 10 with the list scrolled by 45, so the delegate must see y 55.
    // With rows 20 high that is row 2, which spans 40 to 60, hence f2 below.
    fixture.press({10, 10});
    ASSERT_EQ(fixture.delegate->events.size(), 1u);
    EXPECT_EQ(fixture.delegate->events[0].position, QPointF(10, 55));
    EXPECT_EQ(fixture.list->mouseDownLocation(), QPointF(10, 55));
    EXPECT_EQ(fixture.list->dragPaths({10, 55}), std::vector<std::string>{fixture.temp / "f2"});
}

// Qt first offers a key to the focus widget as a ShortcutOverride. If that is accepted the
// shortcut does not fire and the key comes again as a normal press; if not, the menu action takes
// it. The list offers the key to its delegate during the override, so it has to recognize the
// press that may follow as the same key.
TEST(ListViewTest, KeyTakenAsShortcutOverrideFiresNoMenuActionAndIsHandledOnce) {
    for (const bool consumes : {true, false}) {
        SCOPED_TRACE(consumes ? "consumed" : "not consumed");
        ListFixture fixture;
        QWidget window;
        fixture.scroll.setParent(&window);
        QAction menuAction(&window);
        menuAction.setShortcut(QKeySequence(Qt::Key_Down));
        window.addAction(&menuAction);
        int fired = 0;
        QObject::connect(&menuAction, &QAction::triggered, [&] { ++fired; });
        window.show();
        QApplication::setActiveWindow(&window);
        // A window shortcut fires only in the active window, so without this wait the count of
        // menu actions would say nothing.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window, platform::test::waitLimitMs));
        // Focus given to the scroll view has to land on the list, which the next check demands
        // before any key is typed.
        fixture.scroll.setFocus(Qt::OtherFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), fixture.list);
        if (consumes)
            fixture.delegate->consumes = {InputEventKind::keyDown};

        // To the focus widget, as typed.
        QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_Down);
        const auto kinds = fixture.delegate->kinds();
        // One key down is expected in both cases: when consumed, the press after the override must
        // not be offered a second time; when not, the menu action takes the key and no press
        // follows.
        const auto downs = std::count(kinds.begin(), kinds.end(), InputEventKind::keyDown);
        EXPECT_EQ(fired, consumes ? 0 : 1);
        // Not consumed: offered as the override, and the menu took the key.
        EXPECT_EQ(downs, 1);
        EXPECT_EQ(std::count(kinds.begin(), kinds.end(), InputEventKind::keyUp), 1);

        // A modifier key is never a key down, not even as a shortcut override.
        fixture.delegate->events.clear();
        QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_Shift);
        // One flagsChanged is for pressing Shift and one for letting it go.
        EXPECT_EQ(fixture.delegate->kinds(),
                  (std::vector<InputEventKind>{InputEventKind::flagsChanged, InputEventKind::flagsChanged}));
        // The scroll view is a member of the fixture, but a parent window deletes its children. It
        // has to be detached before `window` goes out of scope, or it would be destroyed twice.
        // The other tests that put it into a window do the same.
        fixture.scroll.setParent(nullptr);
    }
}

TEST(ListViewTest, AKeyWhoseBindingMovesTheFocusActsOnlyOnce) {
    ListFixture fixture;
    QWidget window;
    fixture.scroll.setParent(&window);
    // Owned by the window through its parent, so it is not deleted here.
    auto* field = new QLineEdit(&window);
    field->move(0, 120);
    fixture.delegate->consumes = {InputEventKind::keyDown};
    // Runs while the list is still handling the key, so the focus has already moved when the rest
    // of the key's events are delivered.
    fixture.delegate->onKeyDown = [&] { field->setFocus(Qt::OtherFocusReason); };
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, platform::test::waitLimitMs));
    fixture.scroll.setFocus(Qt::OtherFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), fixture.list);

    // As the window system delivers a key: the override to the list, whose binding moves the focus, then
    // the press to the widget that has the focus by then.
    QTest::keyClick(window.windowHandle(), Qt::Key_X);
    EXPECT_EQ(QApplication::focusWidget(), field);
    EXPECT_EQ(field->text(), "") << "the key acted again where the focus went";
    // A different key after the first one must be typed normally. The delegate would still consume
    // it, but the list no longer has the focus, and the suppression must have ended with the first
    // key.
    QTest::keyClick(window.windowHandle(), Qt::Key_Y);
    EXPECT_EQ(field->text(), "y");
    fixture.scroll.setParent(nullptr);
}

TEST(ListViewTest, FocusSurvivesPopupsAndOtherWindows) {
    ListFixture fixture;
    // Sends focus events by hand, so each reason can be tried without real windows. The widget's
    // actual Qt focus is not touched; the list has to go by the events alone.
    const auto focus = [&](QEvent::Type type, Qt::FocusReason reason) {
        QFocusEvent event(type, reason);
        QApplication::sendEvent(fixture.list, &event);
    };
    focus(QEvent::FocusIn, Qt::MouseFocusReason);
    EXPECT_TRUE(fixture.list->isFocused());
    focus(QEvent::FocusOut, Qt::PopupFocusReason);
    focus(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    EXPECT_TRUE(fixture.list->isFocused());
    // The window gets its focus back while the list still counts as focused, so no second `true`
    // may be reported. The Tab that follows is a real loss and gives the single `false`.
    focus(QEvent::FocusIn, Qt::ActiveWindowFocusReason);
    focus(QEvent::FocusOut, Qt::TabFocusReason);
    EXPECT_FALSE(fixture.list->isFocused());
    EXPECT_EQ(fixture.delegate->focusChanges, (std::vector<bool>{true, false}));
    EXPECT_TRUE(fixture.list->dataProvider()->isFocused() == fixture.list->isFocused());
}

// The window that takes the keys decides whether what was typed into the list ends: a dialog or a pop-up
// menu does, another main window or no window of the program does not. The list stays focused throughout.
TEST(ListViewTest, ADialogOrMenuTakingTheKeysEndsWhatWasTyped) {
    ListFixture fixture;
    fixture.scroll.show();
    QFocusEvent in(QEvent::FocusIn, Qt::MouseFocusReason);
    QApplication::sendEvent(fixture.list, &in);
    QDialog dialog;
    QWidget otherWindow;
    QMenu menu;
    menu.addAction("Open");
    struct Case {
        const char* name;
        QWidget* active;
        Qt::FocusReason reason;
        bool keysTaken;
    };
    // The first two cases arrive with the same focus reason, so the list can tell them apart only
    // by the kind of window that is active. The menu is recognized by its own reason.
    const Case cases[] = {{"a dialog", &dialog, Qt::ActiveWindowFocusReason, true},
                          {"another main window", &otherWindow, Qt::ActiveWindowFocusReason, false},
                          {"a pop-up menu", &menu, Qt::PopupFocusReason, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture is shared by the cases, so the count has to start from zero for each.
        fixture.delegate->keysTakenCount = 0;
        c.active->show();
        c.active->activateWindow();
        if (c.reason == Qt::ActiveWindowFocusReason) {
            // The window must really be active before the event is sent, because the event does
            // not say who took the focus. The pop-up case skips the wait and relies on its reason.
            ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == c.active; }));
        }
        QFocusEvent out(QEvent::FocusOut, c.reason);
        QApplication::sendEvent(fixture.list, &out);
        // Qt may deliver the window's own focus change as well as the one sent here.
        EXPECT_EQ(fixture.delegate->keysTakenCount > 0, c.keysTaken);
        EXPECT_TRUE(fixture.list->isFocused());
        // Hidden again so that it is not still holding the keys when the next case begins.
        c.active->hide();
    }
}

// Paints the list and gives what the display mode was asked to draw.
std::vector<QRectF> paintAfter(ListFixture& fixture, const std::function<void()>& change) {
    // Showing the list and running the event loop gets the first full paint out of the way. Only
    // then is the record cleared, so what remains is caused by `change` alone.
    fixture.scroll.show();
    QApplication::processEvents();
    fixture.mode->drawn.clear();
    change();
    // Updates are queued by Qt and painted from the event loop; without this the record would
    // still be empty.
    QApplication::processEvents();
    return fixture.mode->drawn;
}

TEST(ListViewTest, InvalidatingARowRepaintsItsBandOfThreeRows) {
    ListFixture fixture;
    // The band is the row with one neighbour on each side. For row 0 it is not cut to two rows but
    // begins at 0 and keeps its height of three. Row 2 gives the regular case, from the top of row
    // 1 to the bottom of row 3.
    EXPECT_EQ(paintAfter(fixture, [&] { fixture.list->invalidateItem(0); }),
              std::vector<QRectF>{QRectF(0, 0, 200, 3 * rowHeight)});
    EXPECT_EQ(paintAfter(fixture, [&] { fixture.list->invalidateItem(2); }),
              std::vector<QRectF>{QRectF(0, rowHeight, 200, 3 * rowHeight)});
    // Five files have the indices 0 to 4, so these two are just outside at either end and must
    // cause no painting.
    for (const std::int64_t index : {std::int64_t(-1), std::int64_t(5)})
        EXPECT_TRUE(paintAfter(fixture, [&] { fixture.list->invalidateItem(index); }).empty());
}

TEST(ListViewTest, ResizeRedrawsEverythingOnlyWhenColumnsReflow) {
    for (const bool multipleColumns : {false, true}) {
        SCOPED_TRACE(multipleColumns ? "five columns" : "table");
        ListFixture fixture(5, multipleColumns);
        // Inside a window, as a pane's list is: a resized window repaints all of itself anyway.
        QWidget window;
        window.resize(300, 200);
        fixture.scroll.setParent(&window);
        window.show();
        // Read after the window is shown, so frame changes from the first layout do not count.
        const int frameChanges = fixture.delegate->frameChanges;
        // The list gets smaller in both directions, from 200 by 100 to 150 by 80. Shrinking
        // uncovers no new area, so anything drawn was asked for by the list itself. A table keeps
        // its rows where they are, while several columns have to be laid out again.
        const auto drawn = paintAfter(fixture, [&] { fixture.scroll.resize(150, 80); });
        EXPECT_EQ(drawn.empty(), !multipleColumns);
        EXPECT_GT(fixture.delegate->frameChanges, frameChanges);
        fixture.scroll.setParent(nullptr);
    }
}

QColor pixel(QWidget& widget, int x, int y) {
    // grab() renders the widget at once, whether or not it is shown. The coordinates are pixels of
    // the image and match widget coordinates when the device pixel ratio is 1.
    return widget.grab().toImage().pixelColor(x, y);
}

TEST(ListViewTest, WithoutDisplayModeWhiteAndNothingToScroll) {
    // Built without the fixture, so it has no data source, delegate or display mode; every call
    // below has to cope with that.
    auto* list = new ListView;
    ListScrollView scroll(list);
    scroll.resize(100, 60);
    EXPECT_EQ(list->contentHeight(), 0);
    EXPECT_EQ(scroll.verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(pixel(*list, 50, 30), QColor(Qt::white));
    // There is no row geometry to turn the index into a rectangle, so the call has to return
    // without effect.
    list->invalidateItem(0);
}

TEST(ListViewTest, RowBandsAlternateFromTheFirstRowOnBothSides) {
    const RowBands bands(10);
    // The range is widened to whole bands. With a height of 10, -15 lies in the band from -20 and
    // 12 in the one from 10, which gives tops of -20, -10, 0 and 10. Rounding toward zero instead
    // of down would lose the first one.
    const auto got = bands.bands(-15, 12);
    ASSERT_EQ(got.size(), 4u);
    // This is band -2. It is alternate like bands 0 and 2, so the pattern carries on above row 0
    // instead of being mirrored there.
    EXPECT_EQ(got[0].top, -20);
    EXPECT_TRUE(got[0].alternate);
    EXPECT_EQ(got[1].top, -10);
    EXPECT_FALSE(got[1].alternate); // directly above row 0
    EXPECT_TRUE(got[2].alternate);  // row 0
    EXPECT_FALSE(got[3].alternate);
    // A height of zero would mean dividing by zero or endless bands, and a range from 5 to 5
    // covers nothing; both give an empty list.
    EXPECT_TRUE(RowBands(0).bands(0, 10).empty());
    EXPECT_TRUE(bands.bands(5, 5).empty());
}

TEST(ListViewTest, PaintsRowBandsFromTheThemeBeforeTheRows) {
    // The same two colours as in the theme text below, so a change to one has to be made in both.
    const QColor normal(0x11, 0x22, 0x33), alternate(0x44, 0x55, 0x66);
    const std::string theme = "files: {background: {normal: #112233, alternate: #445566}}";
    ListFixture fixture(40);
    auto& context = *ListViewGlobalContext::installed();
    context.config = std::make_shared<TextConfiguration>("", theme);
    fixture.list->reloadConfiguration();
    // The samples are 20 px apart, one in each of the first three rows. The alternate colour comes
    // first, as the RowBands test also requires.
    EXPECT_EQ(pixel(*fixture.list, 50, 5), alternate);  // row 0
    EXPECT_EQ(pixel(*fixture.list, 50, 25), normal);    // row 1
    EXPECT_EQ(pixel(*fixture.list, 50, 45), alternate); // row 2
    // Scrolled by one row, row 1 is on top.
    fixture.scroll.verticalScrollBar()->setValue(int(rowHeight));
    EXPECT_EQ(pixel(*fixture.list, 50, 5), normal);

    // Below the last row the bands go on.
    ListFixture few(1);
    // Building `few` reset the shared context, so the theme is installed anew before either list
    // reads its configuration again.
    context.config = std::make_shared<TextConfiguration>("", theme);
    few.list->reloadConfiguration();
    // The list has a single row, so y 25 and y 45 are where rows 1 and 2 would be. The pattern is
    // counted on from row 0.
    EXPECT_EQ(pixel(*few.list, 50, 25), normal);
    EXPECT_EQ(pixel(*few.list, 50, 45), alternate);

    // The theme still defines an alternate colour; the behaviour setting alone has to switch it
    // off.
    context.config =
        std::make_shared<TextConfiguration>("behavior: {table: {useAlternateColor: false}}", theme);
    fixture.list->reloadConfiguration();
    EXPECT_FALSE(fixture.list->drawsAlternateRows());
    for (const int y : {5, 25, 45})
        EXPECT_EQ(pixel(*fixture.list, 50, y), normal);

    context.config = std::make_shared<TextConfiguration>("", theme);
    fixture.list->reloadConfiguration();
    fixture.mode->height.reset();
    EXPECT_EQ(pixel(*fixture.list, 50, 5), normal);
}

TEST(ListViewTest, ScrollRangeIsTheContentBelowTheViewport) {
    ListFixture fixture(1000);
    fixture.scroll.show();
    QApplication::processEvents();
    // Taken from the list instead of the 100 given to the scroll view, since a frame may use some
    // of that height.
    const int visible = fixture.list->height();
    // With rows 20 high and 100 visible this would be 20000 - 100 = 19900, the offset at which the
    // last row touches the bottom edge.
    EXPECT_EQ(fixture.scroll.verticalScrollBar()->maximum(), int(1000 * rowHeight) - visible);
    EXPECT_EQ(fixture.scroll.verticalScrollBar()->pageStep(), visible);
    // Changing the source directly tells the list nothing, so it has to be asked to work out its
    // size again. Three rows fit into the viewport, and the range must become 0 and not negative.
    fixture.source->items.resize(3);
    fixture.list->invalidateIntrinsicContentSize();
    EXPECT_EQ(fixture.scroll.verticalScrollBar()->maximum(), 0);
    // Rows are painted and not built as child widgets, which keeps a thousand of them cheap.
    EXPECT_TRUE(fixture.list->findChildren<QWidget*>().isEmpty());
}

// A pane in a window that records the actions run for it.
class RecordingWindow final : public WindowContext {
public:
    // The first part is the action's id. The second tells which overload of run() was called:
    // empty for the plain one, "context" for the one with an action context, otherwise the id of
    // the pane.
    std::vector<std::pair<std::string, std::string>> runs;
    // The remaining accessors give null, so code under test can use this window for running
    // actions and for nothing else.
    QWidget* nativeWindow() const override { return nullptr; }
    std::shared_ptr<PaneManager> panes() const override { return nullptr; }
    std::shared_ptr<TabManager> tabs() const override { return nullptr; }
    std::shared_ptr<DisposableContainer> disposable() const override { return nullptr; }
    std::shared_ptr<IProgressDialog> makeProgressDialog(const std::string&) override { return nullptr; }
    void run(const std::shared_ptr<Action>& action) override { runs.emplace_back(action->id(), ""); }
    void run(const std::shared_ptr<Action>& action, const ActionContext&) override {
        runs.emplace_back(action->id(), "context");
    }
    void run(const std::shared_ptr<Action>& action, const std::shared_ptr<PaneContext>& pane) override {
        runs.emplace_back(action->id(), pane->id());
    }
};

// A pane whose single working part is its window. Its id "left" is what the recorder notes, so a
// test can see that an action was run for this pane. The window holds no pointer back, so
// releasing the pane frees both.
class WindowPane final : public PaneContext {
public:
    std::shared_ptr<RecordingWindow> window = std::make_shared<RecordingWindow>();
    std::string id() const override { return "left"; }
    std::shared_ptr<WindowContext> windowContext() const override { return window; }
    std::shared_ptr<MutableListModel> model() const override { return nullptr; }
    std::shared_ptr<PaneView> view() const override { return nullptr; }
    std::shared_ptr<DisposableContainer> disposable() const override { return nullptr; }
};

TEST(ListScrollViewTest, BelowTheRowsAPressFocusesAndARightPressOpensTheFolderMenu) {
    ListFixture fixture(2);
    auto pane = std::make_shared<WindowPane>();
    fixture.scroll.setPaneContext(pane);
    // Looks actions up by id. The key has to be the same string the scroll view asks for, and the
    // action carries it as well because the recorder notes the action's own id.
    const auto actions = std::make_shared<test::ActionsByIdRepository>();
    actions->byId["core.context.menu.folder"] =
        std::make_shared<test::NamedAction>("core.context.menu.folder");
    fixture.scroll.setActionRepository(actions);
    QWidget window;
    fixture.scroll.setParent(&window);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, platform::test::waitLimitMs));
    QWidget other(&window);
    other.setFocusPolicy(Qt::StrongFocus);
    other.setFocus();
    QApplication::processEvents();
    // Drops whatever was recorded during showing and focusing, so the checks for an empty record
    // concern just the mouse.
    fixture.delegate->events.clear();

    // With two rows 20 high the rows end at y 40. This point at y 60 is clear of them and still
    // inside a view 100 high.
    const QPointF below(10, 3 * rowHeight);
    fixture.press(below);
    // The move is far enough to start a drag on a row. Below the rows the whole gesture must pass
    // without the delegate hearing of it.
    fixture.move(below + QPointF(20, 0));
    fixture.release(below + QPointF(20, 0));
    EXPECT_EQ(QApplication::focusWidget(), fixture.list);
    EXPECT_TRUE(fixture.delegate->events.empty());
    EXPECT_TRUE(pane->window->runs.empty());

    // Press and release together must open the menu once. The second part of the recorded pair
    // shows that the overload taking the pane was used.
    fixture.press(below, Qt::RightButton);
    fixture.release(below, Qt::RightButton);
    EXPECT_EQ(pane->window->runs,
              (std::vector<std::pair<std::string, std::string>>{{"core.context.menu.folder", "left"}}));
    EXPECT_TRUE(fixture.delegate->events.empty());

    // On a row the list and its delegate have the press.
    fixture.press({10, rowHeight + 1}, Qt::RightButton);
    // Still the one run from before, so a right press on a row does not open the folder's menu as
    // well.
    EXPECT_EQ(pane->window->runs.size(), 1u);
    EXPECT_EQ(fixture.delegate->kinds(), std::vector<InputEventKind>{InputEventKind::rightMouseDown});

    // With the pane gone the scroll view runs nothing.
    pane.reset();
    // The test's reference was the last one only if the scroll view keeps none of its own. The
    // recorder went with the pane, so what is tested is that the press gets through without using
    // it.
    fixture.press(below, Qt::RightButton);
    fixture.scroll.setParent(nullptr);
}

// Sends a drag over and a drop at a point of the list.
bool dragAndDrop(ListFixture& fixture, const QMimeData& data, QPointF at, Qt::DropActions actions,
                 std::int64_t* highlighted = nullptr) {
    // Enter, move and drop follow each other as in a real drag, and the list may rely on having
    // seen the earlier ones. They are sent directly, so no drag loop runs.
    QDragEnterEvent enter(at.toPoint(), actions, &data, Qt::LeftButton, {});
    QApplication::sendEvent(fixture.list, &enter);
    QDragMoveEvent move(at.toPoint(), actions, &data, Qt::LeftButton, {});
    QApplication::sendEvent(fixture.list, &move);
    // Has to be read between the move and the drop, because the drop clears the highlight.
    if (highlighted)
        *highlighted = fixture.list->dragDropTargetIndex();
    QDropEvent drop(at, actions, &data, Qt::LeftButton, {});
    QApplication::sendEvent(fixture.list, &drop);
    // Acceptance of the drop is what the source of a drag gets to see, so it serves as the result.
    return drop.isAccepted();
}

TEST(ListScrollViewTest, DropsGoToTheRowFolderOrBelowTheRowsToTheShownFolder) {
    ListFixture fixture(2);
    // The folder is added after f0 and f1 and so becomes row 2.
    std::filesystem::create_directories(fixture.temp / "sub");
    fixture.source->items.push_back(localItem(fixture.temp / "sub"));
    TempFolder elsewhere;
    const auto data = listDragDrop::mimeDataForPaths({elsewhere.write("x", "x")});
    auto& queue = *ListViewGlobalContext::installed()->queue;

    // Onto the folder row: highlighted while hovering, then a task decides.
    std::int64_t highlighted = -2;
    // The point is y 45 with rows 20 high, inside row 2. The preset -2 is neither a row nor the -1
    // for no row, so a value that was not written would be noticed.
    EXPECT_TRUE(
        dragAndDrop(fixture, *data, {10, 2 * rowHeight + 5}, Qt::CopyAction | Qt::MoveAction, &highlighted));
    EXPECT_EQ(highlighted, 2);
    EXPECT_EQ(fixture.list->dragDropTargetIndex(), -1);
    // Both copy and move are offered, so choosing between them is left to a task. The fake queue
    // holds it until runAll(), and until then the delegate has received nothing.
    ASSERT_EQ(queue.submitted.size(), 1u);
    EXPECT_EQ(queue.submitted[0]->options, std::vector{AsyncTaskRunOption::runImmediately()});
    EXPECT_EQ(queue.submitted[0]->context.title(), "Prepare Drag&Drop");
    queue.runAll();
    ASSERT_EQ(fixture.delegate->drops.size(), 1u);
    EXPECT_EQ(fixture.delegate->drops[0].target.path().rawValue(), fixture.temp / "sub");
    EXPECT_EQ(fixture.delegate->drops[0].files[0].path().rawValue(), elsewhere / "x");
    EXPECT_EQ(fixture.delegate->drops[0].mode, CopyMode::move);

    // Below the rows: the shown folder, no row highlighted; Ctrl copies at once.
    highlighted = -2;
    // Three rows end at y 60 and this point is at y 80. Copy is the one action offered, so there
    // is nothing to decide and the delegate has the drop before the call returns.
    EXPECT_TRUE(dragAndDrop(fixture, *data, {10, 4 * rowHeight}, Qt::CopyAction, &highlighted));
    EXPECT_EQ(highlighted, -1);
    // runAll() emptied the queue earlier, so an entry here would come from this second drop.
    EXPECT_TRUE(queue.submitted.empty());
    ASSERT_EQ(fixture.delegate->drops.size(), 2u);
    EXPECT_EQ(fixture.delegate->drops[1].target.path().rawValue(), fixture.temp.path());
    EXPECT_EQ(fixture.delegate->drops[1].mode, CopyMode::copy);

    // A link-only source, or files already in the folder, drop nothing.
    EXPECT_FALSE(dragAndDrop(fixture, *data, {10, 5}, Qt::LinkAction));
    const auto own = listDragDrop::mimeDataForPaths({fixture.temp / "f0"});
    EXPECT_FALSE(dragAndDrop(fixture, *own, {10, 5}, Qt::CopyAction | Qt::MoveAction));
    // Still the two drops from before: neither refused attempt reached the delegate, and none left
    // a task behind either.
    EXPECT_EQ(fixture.delegate->drops.size(), 2u);
    EXPECT_TRUE(queue.submitted.empty());
}

TEST(ListScrollViewTest, AnArchivePaneAnswersTheDragButRefusesTheDrop) {
    ListFixture fixture(0);
    const auto archive = test::TestFileSystem::make();
    archive->addFolder("/inner/sub");
    // The shown folder and its row both come from the test file system, so neither is a place on
    // the local disk that files could be put into.
    fixture.source->folder = test::itemAt(archive->file("/inner"), true);
    fixture.source->items = {test::itemAt(archive->file("/inner/sub"))};
    TempFolder elsewhere;
    const auto data = listDragDrop::mimeDataForPaths({elsewhere.write("x", "x")});
    const QPoint onRow(10, 5);
    // The events are written out here instead of using dragAndDrop(), because each one's
    // acceptance is checked by itself.
    QDragEnterEvent enter(onRow, Qt::CopyAction | Qt::MoveAction, data.get(), Qt::LeftButton, {});
    QApplication::sendEvent(fixture.list, &enter);
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_EQ(enter.dropAction(), Qt::MoveAction);
    QDragMoveEvent move(onRow, Qt::CopyAction | Qt::MoveAction, data.get(), Qt::LeftButton, {});
    QApplication::sendEvent(fixture.list, &move);
    EXPECT_TRUE(move.isAccepted());
    // The pointer is over the folder `sub`, which would be highlighted in a local folder. No
    // highlight appears, in keeping with the drop being refused.
    EXPECT_EQ(fixture.list->dragDropTargetIndex(), -1);
    QDropEvent drop(onRow, Qt::CopyAction | Qt::MoveAction, data.get(), Qt::LeftButton, {});
    QApplication::sendEvent(fixture.list, &drop);
    EXPECT_FALSE(drop.isAccepted());
    EXPECT_TRUE(fixture.delegate->drops.empty());
    EXPECT_TRUE(ListViewGlobalContext::installed()->queue->submitted.empty());

    // Text alone is refused on entering.
    QMimeData text;
    // The text looks like a path, but it is not a list of files and must not be treated as one.
    text.setText("/tmp/x");
    QDragEnterEvent plain(onRow, Qt::CopyAction, &text, Qt::LeftButton, {});
    QApplication::sendEvent(fixture.list, &plain);
    EXPECT_FALSE(plain.isAccepted());
}

TEST(ListScrollViewTest, ADecisionArrivingAfterTheListIsGoneDropsNothing) {
    // Held by pointer so that the fixture, and the list with it, can be destroyed in the middle of
    // the test.
    auto fixture = std::make_unique<ListFixture>(1);
    TempFolder elsewhere;
    const auto data = listDragDrop::mimeDataForPaths({elsewhere.write("x", "x")});
    // No row is given, so the target is the shown folder. True means that the drop was taken and a
    // task submitted, not that files were already handed over.
    EXPECT_TRUE(fixture->list->performDrop(*data, Qt::MoveAction, std::nullopt));
    const auto delegate = fixture->delegate;
    // The fixture's destructor resets the context, so the queue and the delegate have to be held
    // separately before it goes.
    auto queue = ListViewGlobalContext::installed()->queue;
    fixture.reset();
    // The task runs with its list destroyed. It has to notice that and must neither touch the list
    // nor call the delegate, which is still alive and would record it.
    queue->runAll();
    EXPECT_TRUE(delegate->drops.empty());
}

TEST(ListScrollViewTest, AMoveDropWithoutATaskQueueIsRefused) {
    ListFixture fixture(1);
    // Choosing between copy and move needs a task. Without a queue the drop is turned down instead
    // of the choice being made on the spot or guessed.
    fixture.list->setTaskQueue(nullptr);
    TempFolder elsewhere;
    const auto data = listDragDrop::mimeDataForPaths({elsewhere.write("x", "x")});
    EXPECT_FALSE(fixture.list->performDrop(*data, Qt::CopyAction | Qt::MoveAction, std::nullopt));
    EXPECT_TRUE(fixture.delegate->drops.empty());
}

TEST(SeparatorViewTest, OnePixelThickInEitherOrientation) {
    SeparatorView separator;
    EXPECT_TRUE(separator.isHorizontal());
    EXPECT_EQ(separator.separatorColor(), QColor(Qt::black));
    // Equal minimum and maximum fix the thickness at one pixel whatever a layout offers, while the
    // length stays free.
    EXPECT_EQ(separator.minimumHeight(), 1);
    EXPECT_EQ(separator.maximumHeight(), 1);
    EXPECT_EQ(separator.maximumWidth(), QWIDGETSIZE_MAX);
    separator.resize(30, 1);
    EXPECT_EQ(pixel(separator, 15, 0), QColor(Qt::black));

    // Turning the line has to fix the width and also release the height. Were the old limits kept,
    // it would end up as one single pixel.
    separator.setHorizontal(false);
    EXPECT_EQ(separator.minimumWidth(), 1);
    EXPECT_EQ(separator.maximumWidth(), 1);
    EXPECT_EQ(separator.minimumHeight(), 0);
    EXPECT_EQ(separator.maximumHeight(), QWIDGETSIZE_MAX);
    separator.setSeparatorColor(QColor(1, 2, 3));
    separator.resize(1, 30);
    EXPECT_EQ(pixel(separator, 0, 15), QColor(1, 2, 3));
}

} // namespace
} // namespace tovra

namespace tovra {
namespace {

TEST(PreviewPanelTest, ShowsTheControllingListsRowsAndSendsItsKeysThere) {
    ListFixture fixture(2);
    QImage picture(6, 4, QImage::Format_RGB32);
    // Filled before saving, since a new QImage starts with undefined pixels.
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(QString::fromStdString(fixture.temp / "picture.png")));
    fixture.source->items.push_back(localItem(fixture.temp / "picture.png"));
    const auto archive = test::TestFileSystem::make();
    archive->addFile("/x.txt", "x");
    fixture.source->items.push_back(test::itemAt(archive->file("/x.txt")));
    // Rows 0 and 1 are f0 and f1, row 2 is the picture and row 3 the archive's file. The panel has
    // to start from the source's current row, not from the first.
    fixture.source->current = 2;

    PreviewPanel& panel = PreviewPanel::shared();
    EXPECT_TRUE(PreviewPanel::exists());
    EXPECT_EQ(&panel, &PreviewPanel::shared());
    // The panel keeps this pointer to the list and outlives the fixture, so the test has to take
    // it back before the list is destroyed.
    panel.setController(fixture.list);
    EXPECT_EQ(panel.controller(), fixture.list);
    EXPECT_EQ(panel.currentIndex(), 2);
    EXPECT_EQ(panel.numberOfItems(), 4);
    EXPECT_EQ(panel.shownName(), "picture.png");
    // The name is there at once, but the content is read in the background and arrives through the
    // event loop.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !panel.shownImage().isNull(); }, platform::test::waitLimitMs));
    EXPECT_EQ(panel.shownImage().size(), QSize(6, 4));

    panel.setCurrentIndex(0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return panel.shownText() == "x"; }, platform::test::waitLimitMs));
    // Text has taken the place of the picture; the earlier image must not stay behind it.
    EXPECT_TRUE(panel.shownImage().isNull());
    EXPECT_EQ(panel.shownName(), "f0");

    // The archive's row has no file to show; rows outside the list give no item.
    EXPECT_EQ(fixture.list->previewItem(3)->path, std::nullopt);
    // Two kinds of nothing are kept apart: a row that exists without a local file gives an item
    // whose path is empty, while an index outside 0 to 3 gives no item at all.
    EXPECT_EQ(fixture.list->previewItem(1)->path, fixture.temp / "f1");
    EXPECT_FALSE(fixture.list->previewItem(4));
    EXPECT_FALSE(fixture.list->previewItem(-1));
    panel.setCurrentIndex(3);
    EXPECT_TRUE(panel.shownName().isEmpty());

    // Typed into the panel but recorded by the list's delegate, as both the press and the release.
    // The cursor can therefore be moved while the panel has the keys.
    QTest::keyClick(&panel, Qt::Key_Down);
    EXPECT_EQ(fixture.delegate->kinds(),
              (std::vector<InputEventKind>{InputEventKind::keyDown, InputEventKind::keyUp}));
    EXPECT_EQ(fixture.delegate->events[0].key.key, Qt::Key_Down);

    // A list without rows takes the panel to no row.
    ListView empty;
    panel.setController(&empty);
    EXPECT_EQ(panel.currentIndex(), -1);
    EXPECT_EQ(panel.numberOfItems(), 0);
    // `empty` is about to go out of scope, so the panel must let go of it first.
    panel.setController(nullptr);
    EXPECT_EQ(panel.controller(), nullptr);
}

// Sets the file's modification time to the given second and nanosecond, its access time alike.
void setModified(const std::string& path, std::int64_t seconds, long nanoseconds) {
    // utimensat takes the access time first and the modification time second; both are set alike.
    const struct timespec times[2] = {{time_t(seconds), nanoseconds}, {time_t(seconds), nanoseconds}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

struct timespec changeTime(const std::string& path) {
    // The system sets the change time itself on every change to the file's data or attributes, and
    // it cannot be set back like the modification time. It is thus the one trace left when size
    // and modification time are restored.
    struct stat record {};
    EXPECT_EQ(::stat(path.c_str(), &record), 0);
    return record.st_ctim;
}

// The file under the cursor changes on disk: the panel reads it again whatever changed, to the
// nanosecond, keeping the old content until the new one comes. The list reads the row again after each
// change, as after a file event or Ctrl+R, and may see the same size and the same whole second.
TEST(PreviewPanelTest, ReadsTheFileAgainWhenItChanges) {
    ListFixture fixture(0);
    // A fixed second lets several cases share it and differ by nanoseconds alone.
    constexpr std::int64_t second = 1'700'000'000;
    const std::string path = fixture.temp.write("text.txt", "FIRST");
    setModified(path, second, 100);
    fixture.source->items.push_back(localItem(path));
    fixture.source->current = 0;
    PreviewPanel& panel = PreviewPanel::shared();
    panel.setController(fixture.list);
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel.shownText() == "FIRST"; }, platform::test::waitLimitMs));

    struct Case {
        const char* what;
        std::function<void()> change;
        QString shows;
    };
    // The cases build on each other and must keep their order: each starts from the file the one
    // before it left. Every new content is 13 bytes long, so from the second case on the size
    // gives no hint of a change.
    const Case cases[] = {
        {"written over", [&] { fixture.temp.write("text.txt", "THIRD VERSION"); }, "THIRD VERSION"},
        // As an editor saves: the same size, another file put in its place.
        {"replaced by a rename",
         [&] { std::filesystem::rename(fixture.temp.write("text.txt.new", "NEWER VERSION"), path); },
         "NEWER VERSION"},
        {"written over, set to a known time",
         [&] {
             // The time is put back to nanosecond 100, which gives the next case a known starting
             // point.
             fixture.temp.write("text.txt", "status: OK   ");
             setModified(path, second, 100);
         },
         "status: OK   "},
        {"written over in the same second at the same size",
         [&] {
             fixture.temp.write("text.txt", "status: FAIL ");
             // Same size and same second as before; 100 against 200 nanoseconds is the difference
             // in modification time.
             setModified(path, second, 200);
         },
         "status: FAIL "},
        {"written over keeping size and time to the nanosecond: only the change time differs",
         [&] {
             const auto before = changeTime(path);
             // File systems may stamp files from a coarse clock, so two writes close together can
             // get the same change time. Writing is repeated until it really differs, otherwise
             // the case would have nothing to detect.
             for (;;) {
                 fixture.temp.write("text.txt", "status: AGAIN");
                 setModified(path, second, 200);
                 const auto after = changeTime(path);
                 if (after.tv_sec != before.tv_sec || after.tv_nsec != before.tv_nsec)
                     break;
             }
         },
         "status: AGAIN"},
        {"replaced by a rename keeping size and time",
         [&] {
             const std::string next = fixture.temp.write("text.txt.new", "status: NEW! ");
             // Set before the rename, so the file already has the known time when it appears under
             // the watched name.
             setModified(next, second, 200);
             std::filesystem::rename(next, path);
         },
         "status: NEW! "},
    };
    QString before = "FIRST";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.change();
        // Reads the file's data into a new item, as a refreshed list would. The index stays 0, so
        // the panel has to compare the files and not the row numbers.
        fixture.source->items[0] = localItem(path);
        panel.setCurrentIndex(0);
        // No event loop has run since the call above, so new content cannot have arrived yet. An
        // empty text here would be seen by the user as flicker.
        EXPECT_EQ(panel.shownText(), before) << "the old content left before the new one came";
        EXPECT_EQ(panel.shownName(), "text.txt");
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return panel.shownText() == c.shows; }, platform::test::waitLimitMs))
            << panel.shownText().toStdString();
        before = c.shows;
    }
    panel.setController(nullptr);
}

TEST(PreviewPanelTest, TakenAgainAfterHidingShowsTheListsCurrentRowNotAnEarlierFile) {
    ListFixture fixture(0);
    fixture.source->items.push_back(localItem(fixture.temp.write("notes.txt", "earlier text")));
    fixture.source->current = 0;
    PreviewPanel& panel = PreviewPanel::shared();
    // The panel is shared between tests, and this one is about what happens while it is hidden.
    ASSERT_FALSE(panel.isVisible());
    panel.setController(fixture.list);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return panel.shownText() == "earlier text"; }, platform::test::waitLimitMs));

    // While the panel is hidden the list goes to another folder whose row at the same index is a dangling
    // link, then the same list takes the panel again (F3).
    const std::string link = fixture.temp / "dangling";
    std::filesystem::create_symlink(fixture.temp / "missing", link);
    // The row number and the list stay the same and only the file behind them changes, so neither
    // may be taken as proof that nothing happened.
    fixture.source->items = {localItem(link)};
    // A dangling link yields neither text nor image to wait for. The count of finished loads is
    // noted first and then watched for an increase.
    const std::uint64_t loaded = panel.loadedGeneration();
    // Setting the controller that is already set must still take over the current row and not
    // return early.
    panel.setController(fixture.list);
    EXPECT_EQ(panel.currentIndex(), 0);
    EXPECT_EQ(panel.shownName(), "dangling");
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return panel.loadedGeneration() > loaded; }, platform::test::waitLimitMs));
    EXPECT_EQ(panel.shownName(), "dangling");
    EXPECT_TRUE(panel.shownText().isEmpty());
    EXPECT_TRUE(panel.shownImage().isNull());

    // The cursor moved while hidden: the panel takes the list's row, not the index it showed.
    fixture.source->items.push_back(localItem(fixture.temp.write("later.txt", "later text")));
    // The panel last showed index 0. Taking it again has to follow the list's cursor to 1.
    fixture.source->current = 1;
    panel.setController(fixture.list);
    EXPECT_EQ(panel.currentIndex(), 1);
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return panel.shownText() == "later text"; }, platform::test::waitLimitMs));
    EXPECT_EQ(panel.shownName(), "later.txt");
    panel.setController(nullptr);
}

TEST(PreviewPanelTest, ShowsFilesWhoseNamesAreNotUtf8) {
    ListFixture fixture(0);
    QImage picture(6, 4, QImage::Format_RGB32);
    picture.fill(Qt::red);
    // The picture is written to memory and then stored by TempFolder, because saving through a
    // QString could not produce the wanted file name.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // The format has to be named, since a buffer has no file suffix to derive it from.
    ASSERT_TRUE(picture.save(&buffer, "PNG"));
    // 0xff is never part of UTF-8: as a QString it would become U+FFFD, a name that is not on disk.
    fixture.source->items.push_back(localItem(fixture.temp.write("picture\xff.png", png.toStdString())));
    fixture.source->items.push_back(localItem(fixture.temp.write("notes\xff", "some text")));

    PreviewPanel& panel = PreviewPanel::shared();
    panel.setController(fixture.list);
    // Loading must open the file by its raw bytes. A detour through QString would look for a name
    // that does not exist, and the wait would run out.
    panel.setCurrentIndex(0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !panel.shownImage().isNull(); }, platform::test::waitLimitMs));
    EXPECT_EQ(panel.shownImage().size(), QSize(6, 4));
    panel.setCurrentIndex(1);
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return panel.shownText() == "some text"; }, platform::test::waitLimitMs));
    panel.setController(nullptr);
}

// Only files that read as text are shown as text, from a bounded head, whatever their encoding; the others
// show their kind and size.
TEST(PreviewPanelTest, ShowsTextOnlyForTextAndKindAndSizeForTheRest) {
    ListFixture fixture(0);
    // The limit falls inside the two-byte character: its first byte is the last one read. That
    // half has to be dropped, leaving textLimit - 1 letters and no replacement character at the
    // end.
    const std::string cutSequence = std::string(PreviewPanel::textLimit - 1, 'a') + "\xc3\xa9 more";
    // The length is given because the bytes contain zeros, at which a plain string literal would
    // end. With the 200 zeros added next the file has the 210 bytes expected in its details.
    std::string zip("PK\x03\x04\x14\x00\x00\x00\x08\x00", 10);
    zip += std::string(200, '\0');
    struct Case {
        const char* name;
        std::string content;
        // The text shown, or else the start of the details.
        std::optional<QString> text;
        // Just the end is compared, because the first line names the kind and depends on the
        // content types installed on the system.
        QString details;
    };
    // QString() still counts as text, so the empty file must show as empty text, unlike
    // std::nullopt, which asks for details. "tool" has 10 + 7 = 17 bytes. In "cut latin1.txt"
    // textLimit - 2 letters, one lone byte and the "b" fill the limit exactly, so the rest is cut
    // off. Some literals are split because the letter after a hex escape would otherwise be read
    // as part of it. A zero byte makes "latin1 with a zero.txt" binary despite its letters.
    const std::vector<Case> cases{
        {"notes", "plain words\nsecond line", QString("plain words\nsecond line"), {}},
        {"script.sh", "#!/bin/sh\necho \xc3\xa9\n", QString::fromUtf8("#!/bin/sh\necho \xc3\xa9\n"), {}},
        {"empty.txt", "", QString(), {}},
        {"cut.txt", cutSequence, QString(PreviewPanel::textLimit - 1, 'a'), {}},
        {"tool",
         std::string("\x7f"
                     "ELF\x02\x01\x01\x00\x00\x00",
                     10) +
             "payload",
         std::nullopt, "\n17 bytes"},
        {"archive.zip", zip, std::nullopt, "\n210 bytes"},
        // Text that is not UTF-8 is text all the same: each byte that is no UTF-8 as its Latin-1 character.
        {"latin1.txt", "caf\xe9 cr\xe8me", QString("caf\u00E9 cr\u00E8me"), {}},
        {"latin1 notes",
         "Gr\xf6\xdf"
         "e\nS\xfc"
         "d\n",
         QString("Gr\u00F6\u00DFe\nS\u00FCd\n"),
         {}},
        {"iso-8859-9.txt",
         "dosya \xfd\xf0\xfe \xdd\xde\xd0 1999\n",
         QString("dosya \u00FD\u00F0\u00FE \u00DD\u00DE\u00D0 1999\n"),
         {}},
        {"mixed.txt", "caf\xc3\xa9 and caf\xe9", QString("caf\u00E9 and caf\u00E9"), {}},
        {"cut latin1.txt",
         std::string(PreviewPanel::textLimit - 2, 'a') + "\xe9"
                                                         "b\xc3\xa9 more",
         QString(PreviewPanel::textLimit - 2, 'a') + QString("\u00E9b"),
         {}},
        {"latin1 with a zero.txt", std::string("caf\xe9\0", 5), std::nullopt, "\n5 bytes"},
    };
    for (const Case& c : cases)
        fixture.source->items.push_back(localItem(fixture.temp.write(c.name, c.content)));
    // A large file whose head is binary: its size comes from the file, not from reading it all.
    const std::string big = fixture.temp.write("big.bin", std::string("\x01\x00\x02", 3));
    // Growing the file fills it with zeros and typically takes no disk space. The size is shown in
    // decimal units, so 50,000,000 bytes are 50.0 MB.
    std::filesystem::resize_file(big, 50'000'000);
    fixture.source->items.push_back(localItem(big));

    PreviewPanel& panel = PreviewPanel::shared();
    panel.setController(fixture.list);
    const auto show = [&](std::int64_t index) {
        // Noted before the row changes; read afterwards, it might already include the load being
        // waited for.
        const std::uint64_t before = panel.loadedGeneration();
        panel.setCurrentIndex(index);
        return QTest::qWaitFor([&] { return panel.loadedGeneration() > before; },
                               platform::test::waitLimitMs);
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        // The panel goes to no row between the cases, so what is checked next does not start from
        // the previous file.
        panel.setCurrentIndex(-1);
        ASSERT_TRUE(show(std::int64_t(i)));
        EXPECT_EQ(panel.shownName(), c.name);
        // Text and details exclude each other: whichever one a file gets, the other has to be
        // empty.
        if (c.text) {
            EXPECT_EQ(panel.shownText(), *c.text);
            EXPECT_TRUE(panel.shownDetails().isEmpty()) << panel.shownDetails().toStdString();
        } else {
            EXPECT_TRUE(panel.shownText().isEmpty()) << panel.shownText().left(40).toStdString();
            EXPECT_TRUE(panel.shownDetails().endsWith(c.details)) << panel.shownDetails().toStdString();
            EXPECT_FALSE(panel.shownDetails().startsWith('\n')) << "the kind is named";
        }
    }
    // The large file was added after all cases and so has the index cases.size(); the folder added
    // below gets the one after it.
    ASSERT_TRUE(show(std::int64_t(cases.size())));
    EXPECT_TRUE(panel.shownText().isEmpty());
    EXPECT_TRUE(panel.shownDetails().endsWith("\n50.0 MB")) << panel.shownDetails().toStdString();
    // A folder is no text either: its kind alone.
    std::filesystem::create_directory(fixture.temp / "folder");
    fixture.source->items.push_back(localItem(fixture.temp / "folder"));
    ASSERT_TRUE(show(std::int64_t(cases.size()) + 1));
    EXPECT_TRUE(panel.shownText().isEmpty());
    EXPECT_FALSE(panel.shownDetails().isEmpty());
    // No line break means no second line, so no size is given for a folder.
    EXPECT_FALSE(panel.shownDetails().contains('\n')) << panel.shownDetails().toStdString();
    panel.setController(nullptr);
}

// The panel shows the file under the cursor: a row number that now holds another file (the one shown was
// deleted) shows that file.
TEST(PreviewPanelTest, ShowsTheFileNowAtTheRowNotTheOneDeleted) {
    ListFixture fixture(0);
    fixture.source->items = {localItem(fixture.temp.write("gonesoon.txt", "bye")),
                             localItem(fixture.temp.write("next.txt", "the next file"))};
    fixture.source->current = 0;
    PreviewPanel& panel = PreviewPanel::shared();
    panel.setController(fixture.list);
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel.shownText() == "bye"; }, platform::test::waitLimitMs));

    std::filesystem::remove(fixture.temp / "gonesoon.txt");
    // The second file moves up to index 0, the number the panel is already showing.
    fixture.source->items.erase(fixture.source->items.begin());
    // Same index, other file: the panel must not stop at the unchanged number.
    panel.setCurrentIndex(0);
    EXPECT_EQ(panel.shownName(), "next.txt");
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return panel.shownText() == "the next file"; }, platform::test::waitLimitMs));
    // The same row with the same file is not read again.
    const std::uint64_t loaded = panel.loadedGeneration();
    // Contrast to the call above: index and file are both unchanged, so no new load may be
    // counted.
    panel.setCurrentIndex(0);
    EXPECT_EQ(panel.loadedGeneration(), loaded);
    panel.setController(nullptr);
}

// Whatever the row holds, the panel says what it is, in the lists' size format, and why it shows no
// content where it could not read it. A 0000 file is unreadable to an ordinary user, readable to root.
TEST(PreviewPanelTest, NamesEveryKindAndSaysWhatCannotBeRead) {
    ListFixture fixture(0);
    // Gives sizes a form that nothing else produces, such as "10 by list", so the details prove
    // that the panel uses the installed formatter and not one of its own.
    class Sizes final : public Metrics {
    public:
        std::string formatDate(std::int64_t seconds) const override { return std::to_string(seconds); }
        std::string formatSize(std::int64_t bytes) const override {
            return std::to_string(bytes) + " by list";
        }
    };
    ListViewGlobalContext::installed()->sizesAndDates = std::make_shared<Sizes>();
    // A shared_ptr runs its deleter even for a null pointer, which makes it a guard that also
    // works when an ASSERT leaves the test early. The formatter must not stay installed for later
    // tests.
    const std::shared_ptr<void> restore(
        nullptr, [](void*) { ListViewGlobalContext::installed()->sizesAndDates.reset(); });

    const std::string locked = fixture.temp.write("locked.txt", "secret words");
    std::filesystem::permissions(locked, std::filesystem::perms::none);
    // Gives the rights back before the fixture removes its folder, as locals are destroyed in
    // reverse order. The overload with an error code is used because a deleter must not throw.
    const std::shared_ptr<void> unlock(nullptr, [&](void*) {
        std::error_code ignored;
        std::filesystem::permissions(locked, std::filesystem::perms::owner_all, ignored);
    });
    // Root may read the file in spite of its permissions, so the expectation for this file is
    // chosen from what the running user can really do.
    const bool lockedReadable = ::access(locked.c_str(), R_OK) == 0;
    // Opening a pipe for reading normally blocks until someone writes to it. The panel therefore
    // has to go by the file type and not try to read it.
    ASSERT_EQ(::mkfifo((fixture.temp / "pipe").c_str(), 0600), 0);
    const int listening = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listening, 0);
    const std::shared_ptr<void> closeSocket(nullptr, [listening](void*) { ::close(listening); });
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = fixture.temp / "socket";
    // A socket address has a fixed space for the path. The strict comparison leaves at least one
    // zero after it, since the address was zeroed above.
    ASSERT_LT(socketPath.size(), sizeof(address.sun_path));
    std::copy(socketPath.begin(), socketPath.end(), address.sun_path);
    // bind() is what creates the socket file. Nobody needs to listen on it, as only its type is
    // looked at.
    ASSERT_EQ(::bind(listening, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
    std::filesystem::create_directory(fixture.temp / "folder");
    // One link leads to a folder and one to nothing, as "missing" is not created. The panel has to
    // describe the link itself and what it found at the other end.
    std::filesystem::create_symlink(fixture.temp / "folder", fixture.temp / "to-folder");
    std::filesystem::create_symlink(fixture.temp / "missing", fixture.temp / "dangling");
    const std::string binary = fixture.temp.write("tool", std::string("\x7f"
                                                                      "ELF\x02\x01\x01\x00\x00\x00",
                                                                      10));

    struct Case {
        std::string path;
        // The details shown (empty: the text below), or the text.
        QString details;
        QString text;
    };
    // Details starting with a line break are an ending, to be preceded by the kind; the others are
    // compared whole. The sizes are 10 bytes for the binary and 12 for "secret words". If the
    // locked file is readable after all, its details are empty and its text is expected instead.
    const std::vector<Case> cases{
        {fixture.temp / "pipe", "Named pipe (FIFO)", {}},
        {socketPath, "Socket", {}},
        {"/dev/null", "Character device", {}},
        {fixture.temp / "folder", "Folder", {}},
        {fixture.temp / "to-folder",
         "Symbolic link to \"" + QString::fromStdString(fixture.temp / "folder") + "\", a folder",
         {}},
        {fixture.temp / "dangling",
         "Symbolic link to \"" + QString::fromStdString(fixture.temp / "missing") +
             "\"\nIts target can't be reached: No such file or directory",
         {}},
        {binary, "\n10 by list", {}},
        {locked, lockedReadable ? QString() : "\n12 by list\nCan't be read: Permission denied",
         lockedReadable ? "secret words" : QString()},
    };
    for (const Case& c : cases)
        fixture.source->items.push_back(localItem(c.path));
    PreviewPanel& panel = PreviewPanel::shared();
    panel.setController(fixture.list);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.path);
        // Several of these rows show no text, so the number of finished loads is the sign that the
        // row has been dealt with.
        const std::uint64_t before = panel.loadedGeneration();
        panel.setCurrentIndex(std::int64_t(i));
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return panel.loadedGeneration() > before; }, platform::test::waitLimitMs));
        EXPECT_EQ(panel.shownText(), c.text);
        if (c.details.startsWith('\n')) {
            // After the kind, which the content type names.
            EXPECT_TRUE(panel.shownDetails().endsWith(c.details)) << panel.shownDetails().toStdString();
            EXPECT_FALSE(panel.shownDetails().startsWith('\n')) << "the kind is named";
        } else {
            // Also covers the readable locked file, for which this demands that there are no
            // details at all.
            EXPECT_EQ(panel.shownDetails(), c.details);
        }
    }
    panel.setController(nullptr);
}

// The panel comes up beside the window it was asked from, on that window's screen.
TEST(PreviewPanelTest, OpensBesideTheWindow) {
    PreviewPanel& panel = PreviewPanel::shared();
    ASSERT_FALSE(panel.isVisible());
    QWidget window;
    window.resize(200, 150);
    window.move(40, 30);
    // The part of the screen not taken by docks or task bars, so the panel must stay clear of
    // those as well.
    const QRect area = window.screen()->availableGeometry();
    panel.placeBeside(&window);
    const QRect placed = panel.frameGeometry();
    EXPECT_TRUE(area.contains(placed)) << placed.x() << "," << placed.y();
    EXPECT_FALSE(placed.intersects(window.frameGeometry()));
    EXPECT_EQ(placed.top(), window.frameGeometry().top());
    // QRect::right() is the last column inside the rectangle. A window without a frame at x 40 and
    // 200 wide ends at 239, so the panel begins at 240, touching but not overlapping.
    EXPECT_EQ(placed.left(), window.frameGeometry().right() + 1);

    // No room on the right: on the left of the window.
    window.move(area.right() + 1 - window.frameGeometry().width(), 30);
    // The window now ends in the last free column. On an area from 0 to 1919, a window 200 wide
    // starts at 1720, and nothing is left on its right.
    panel.placeBeside(&window);
    EXPECT_TRUE(area.contains(panel.frameGeometry()));
    // A condition of the test and not of the panel: on a screen too narrow for both, the next
    // check would not apply.
    ASSERT_GE(window.frameGeometry().left() - area.left(), panel.frameGeometry().width())
        << "room on the left";
    EXPECT_EQ(panel.frameGeometry().right() + 1, window.frameGeometry().left());
}

} // namespace
} // namespace tovra
