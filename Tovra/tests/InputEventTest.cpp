/*
 * Feeds hand-made Qt events to an InputEventAdapter and checks the InputEvent that comes out, then
 * checks that dispatch() hands such events to the matching EventHandler method. The adapter
 * remembers earlier presses to count clicks, so tests of single events take a new adapter for each
 * case while the click tests send a whole sequence through one. Timestamps are set on the events
 * themselves, which keeps click timing independent of the real clock. An event the adapter does
 * not report comes back as an empty optional.
 */
#include "Tovra/UI/InputEvent.h"

#include "Tovra/ListView/EventHandler.h"

#include <QEnterEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace tovra {
namespace {

// Greatest time between two presses of a multiple click, in the milliseconds of the event
// timestamps. The limit itself is already too late: a press exactly 400 after the last one starts
// a new count.
constexpr int interval = 400;
// How far the pointer may stray between presses. Below, a move of 2 on each axis still counts and
// one of 6 does not.
constexpr int distance = 5;

// Qt events cannot be copied or moved.
std::unique_ptr<QMouseEvent> mouse(QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons buttons,
                                   QPointF at, std::uint64_t time, Qt::KeyboardModifiers modifiers = {}) {
    // Local and global position are both set to the same point, so these events cannot show a
    // mix-up of the two. EnterAndLeave uses different values for that.
    auto event = std::make_unique<QMouseEvent>(type, at, at, button, buttons, modifiers);
    // The constructor takes no timestamp, and click counting depends on it.
    event->setTimestamp(time);
    return event;
}

std::unique_ptr<QMouseEvent> press(Qt::MouseButton button, std::uint64_t time, QPointF at = {10, 10}) {
    // As in Qt, the set of held buttons already includes the one being pressed.
    return mouse(QEvent::MouseButtonPress, button, button, at, time);
}

std::unique_ptr<QMouseEvent> release(Qt::MouseButton button, std::uint64_t time, QPointF at = {10, 10}) {
    // The held buttons are those after the change, so the released one is missing from them.
    return mouse(QEvent::MouseButtonRelease, button, Qt::NoButton, at, time);
}

std::unique_ptr<QMouseEvent> doubleClick(Qt::MouseButton button, std::uint64_t time, QPointF at = {10, 10}) {
    return mouse(QEvent::MouseButtonDblClick, button, button, at, time);
}

TEST(InputEventTest, MouseEventsByButton) {
    struct Case {
        const char* what;
        QEvent::Type type;
        Qt::MouseButton button;
        Qt::MouseButtons buttons;
        InputEventKind kind;
        // Empty for a move with no button held, since no button belongs to it.
        std::optional<MouseButton> expectedButton;
    };
    // Qt names no button on a move, so a drag gets its button from the held ones. Left wins over
    // right, and middle wins over forward. Buttons other than left and right share the "other"
    // kinds, and the button field tells them apart.
    const std::vector<Case> cases = {
        {"left press", QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, InputEventKind::mouseDown,
         MouseButton::left},
        {"left release",
         QEvent::MouseButtonRelease,
         Qt::LeftButton,
         {},
         InputEventKind::mouseUp,
         MouseButton::left},
        {"right press", QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton,
         InputEventKind::rightMouseDown, MouseButton::right},
        {"right release",
         QEvent::MouseButtonRelease,
         Qt::RightButton,
         {},
         InputEventKind::rightMouseUp,
         MouseButton::right},
        {"middle press", QEvent::MouseButtonPress, Qt::MiddleButton, Qt::MiddleButton,
         InputEventKind::otherMouseDown, MouseButton::middle},
        {"back release",
         QEvent::MouseButtonRelease,
         Qt::BackButton,
         {},
         InputEventKind::otherMouseUp,
         MouseButton::backward},
        {"move", QEvent::MouseMove, Qt::NoButton, {}, InputEventKind::mouseMoved, std::nullopt},
        {"left drag", QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, InputEventKind::mouseDragged,
         MouseButton::left},
        {"left and right drag", QEvent::MouseMove, Qt::NoButton, Qt::LeftButton | Qt::RightButton,
         InputEventKind::mouseDragged, MouseButton::left},
        {"right drag", QEvent::MouseMove, Qt::NoButton, Qt::RightButton, InputEventKind::rightMouseDragged,
         MouseButton::right},
        {"middle drag", QEvent::MouseMove, Qt::NoButton, Qt::MiddleButton | Qt::ForwardButton,
         InputEventKind::otherMouseDragged, MouseButton::middle},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A shared adapter would carry clicks from one case to the next and spoil the count of 1
        // expected below.
        InputEventAdapter adapter(interval, distance);
        // The fractional position shows that coordinates are not rounded on the way.
        const auto event = adapter.translate(
            *mouse(c.type, c.button, c.buttons, {3.5, 7}, 42, Qt::ShiftModifier | Qt::ControlModifier));
        ASSERT_TRUE(event);
        EXPECT_EQ(event->kind, c.kind);
        EXPECT_EQ(event->button, c.expectedButton);
        EXPECT_EQ(event->position, QPointF(3.5, 7));
        EXPECT_EQ(event->modifiers, Qt::ShiftModifier | Qt::ControlModifier);
        EXPECT_EQ(event->timestamp, 42u);
        EXPECT_TRUE(event->isMouseEvent());
        EXPECT_FALSE(event->isKeyEvent());
        // Moves and drags carry no click count. A release counts 1 even here, where the adapter
        // has seen no press before it.
        EXPECT_EQ(event->clickCount, c.type == QEvent::MouseMove ? 0 : 1);
    }
}

TEST(InputEventTest, CountsClicksOfOneButtonCloseInTimeAndPlace) {
    InputEventAdapter adapter(interval, distance);
    std::vector<int> counts;
    auto feed = [&](const std::unique_ptr<QMouseEvent>& event) {
        // -1 marks a dropped event, so it keeps its place in the sequence and cannot be mistaken
        // for the 0 of a move.
        if (const auto translated = adapter.translate(*event))
            counts.push_back(translated->clickCount);
        else
            counts.push_back(-1);
    };
    // Qt 6 order: the second press comes as a press and then a double click; the latter is dropped.
    feed(press(Qt::LeftButton, 1000));
    feed(release(Qt::LeftButton, 1050));
    // 200 ms after the first press and 2 away on each axis, so the count rises to 2.
    feed(press(Qt::LeftButton, 1200, {12, 8}));
    feed(doubleClick(Qt::LeftButton, 1200, {12, 8}));
    feed(release(Qt::LeftButton, 1250));
    // 300 ms after the second press but 500 after the first: each press is measured against the
    // one before it, so the third click still counts. The release repeats the count of its press.
    feed(press(Qt::LeftButton, 1500));
    feed(release(Qt::LeftButton, 1550));
    EXPECT_EQ(counts, (std::vector<int>{1, 1, 2, -1, 2, 3, 3}));

    // Clears the recorded counts but not the adapter, which still remembers the press at 1500.
    counts.clear();
    // This is 350 ms after the release at 1550 but 400 after the press at 1500. The count
    // restarts, so time runs from press to press.
    feed(press(Qt::LeftButton, 1500 + interval)); // too late
    feed(release(Qt::LeftButton, 1950));
    // In time, 100 ms after the last press, but 6 to the right of it.
    feed(press(Qt::LeftButton, 2000, {16, 10})); // too far
    feed(release(Qt::LeftButton, 2010));
    feed(press(Qt::RightButton, 2020, {16, 10})); // another button
    feed(release(Qt::RightButton, 2030, {16, 10}));
    // The left press at 2000 was 40 ms ago in the same place, yet the right press in between has
    // ended that series.
    feed(press(Qt::LeftButton, 2040, {16, 10})); // the button changed in between
    EXPECT_EQ(counts, (std::vector<int>{1, 1, 1, 1, 1, 1, 1}));
}

TEST(InputEventTest, DoubleClickInPlaceOfThePressIsThePress) {
    InputEventAdapter adapter(interval, distance);
    ASSERT_TRUE(adapter.translate(*press(Qt::LeftButton, 100)));
    ASSERT_TRUE(adapter.translate(*release(Qt::LeftButton, 120)));
    // No plain press comes before this double click, so dropping it would lose the click. It
    // stands in for the press 100 ms after the first one and counts 2.
    const auto second = adapter.translate(*doubleClick(Qt::LeftButton, 200));
    ASSERT_TRUE(second);
    EXPECT_EQ(second->kind, InputEventKind::mouseDown);
    EXPECT_EQ(second->clickCount, 2);
    // The release takes its count from the double click, as it would from a normal press.
    EXPECT_EQ(adapter.translate(*release(Qt::LeftButton, 220))->clickCount, 2);
}

TEST(InputEventTest, ModifierKeysAreFlagsChangedWithTheStateAfterTheChange) {
    struct Case {
        const char* what;
        QEvent::Type type;
        int key;
        // The modifiers the Qt event reports, which may describe the state before or after the
        // key's own change.
        Qt::KeyboardModifiers carried;
        InputEventKind kind;
        Qt::KeyboardModifiers expected;
    };
    // The key's own flag is added on press and removed on release, whatever the event carried.
    // Ctrl released with Shift and Ctrl reported leaves Shift, and Shift pressed gives Shift
    // whether or not it was reported. Caps Lock has no Qt modifier flag, so Alt stays as it was.
    // For ordinary keys the reported state passes through unchanged.
    const std::vector<Case> cases = {
        {"shift down, state from before",
         QEvent::KeyPress,
         Qt::Key_Shift,
         {},
         InputEventKind::flagsChanged,
         Qt::ShiftModifier},
        {"shift down, state from after", QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier,
         InputEventKind::flagsChanged, Qt::ShiftModifier},
        {"ctrl up with shift held", QEvent::KeyRelease, Qt::Key_Control,
         Qt::ShiftModifier | Qt::ControlModifier, InputEventKind::flagsChanged, Qt::ShiftModifier},
        {"super down", QEvent::KeyPress, Qt::Key_Super_L, {}, InputEventKind::flagsChanged, Qt::MetaModifier},
        {"caps lock keeps the rest", QEvent::KeyPress, Qt::Key_CapsLock, Qt::AltModifier,
         InputEventKind::flagsChanged, Qt::AltModifier},
        {"letter down", QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier, InputEventKind::keyDown,
         Qt::ControlModifier},
        {"letter up", QEvent::KeyRelease, Qt::Key_A, {}, InputEventKind::keyUp, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        InputEventAdapter adapter(interval, distance);
        const QKeyEvent key(c.type, c.key, c.carried, c.key == Qt::Key_A ? "a" : "");
        const auto event = adapter.translate(key);
        ASSERT_TRUE(event);
        EXPECT_EQ(event->kind, c.kind);
        EXPECT_EQ(event->modifiers, c.expected);
        EXPECT_EQ(event->key.key, c.key);
        EXPECT_TRUE(event->isKeyEvent());
        EXPECT_FALSE(event->isMouseEvent());
    }
}

TEST(InputEventTest, ShortcutOverrideIsAKeyDownOnlyWhenAskedFor) {
    InputEventAdapter adapter(interval, distance);
    const QKeyEvent override(QEvent::ShortcutOverride, Qt::Key_Down, Qt::NoModifier);
    // Qt sends ShortcutOverride ahead of the key press it announces, so translating both would
    // report one key twice. A caller that wants it as a key down converts it explicitly with
    // fromKey().
    EXPECT_FALSE(adapter.translate(override));
    const InputEvent event = InputEvent::fromKey(override);
    EXPECT_EQ(event.kind, InputEventKind::keyDown);
    EXPECT_EQ(event.key.key, Qt::Key_Down);

    // Event types without a matching kind give an empty result, not an event with a default kind.
    EXPECT_FALSE(adapter.translate(QEvent(QEvent::Wheel)));
    EXPECT_FALSE(adapter.translate(QEvent(QEvent::FocusIn)));
}

TEST(InputEventTest, EnterAndLeave) {
    InputEventAdapter adapter(interval, distance);
    // The arguments are the local, scene and global positions. The global one differs, so taking
    // the wrong one would show below.
    const QEnterEvent enter({4, 5}, {4, 5}, {104, 105});
    const auto entered = adapter.translate(enter);
    ASSERT_TRUE(entered);
    EXPECT_EQ(entered->kind, InputEventKind::mouseEntered);
    EXPECT_EQ(entered->position, QPointF(4, 5));
    EXPECT_EQ(entered->globalPosition, QPointF(104, 105));
    // Qt sends leaving as a plain QEvent without a position, so just the kind is checked.
    const auto left = adapter.translate(QEvent(QEvent::Leave));
    ASSERT_TRUE(left);
    EXPECT_EQ(left->kind, InputEventKind::mouseExited);
}

TEST(InputEventTest, DispatchCallsTheOperationOfTheKind) {
    struct Recorder : EventHandler {
        std::vector<std::string> calls;
        bool note(const char* name) {
            calls.emplace_back(name);
            // Answers false on odd calls and true on even ones, so the test can see that
            // dispatch() passes the handler's answer on instead of returning a constant.
            return calls.size() % 2 == 0;
        }
        bool mouseDown(const InputEvent&) override { return note("mouseDown"); }
        bool mouseUp(const InputEvent&) override { return note("mouseUp"); }
        bool mouseDragged(const InputEvent&) override { return note("mouseDragged"); }
        bool rightMouseDown(const InputEvent&) override { return note("rightMouseDown"); }
        bool rightMouseUp(const InputEvent&) override { return note("rightMouseUp"); }
        bool rightMouseDragged(const InputEvent&) override { return note("rightMouseDragged"); }
        bool otherMouseDown(const InputEvent&) override { return note("otherMouseDown"); }
        bool otherMouseUp(const InputEvent&) override { return note("otherMouseUp"); }
        bool otherMouseDragged(const InputEvent&) override { return note("otherMouseDragged"); }
        bool mouseEntered(const InputEvent&) override { return note("mouseEntered"); }
        bool mouseMoved(const InputEvent&) override { return note("mouseMoved"); }
        bool mouseExited(const InputEvent&) override { return note("mouseExited"); }
        bool keyDown(const InputEvent&) override { return note("keyDown"); }
        bool keyUp(const InputEvent&) override { return note("keyUp"); }
        bool flagsChanged(const InputEvent&) override { return note("flagsChanged"); }
    } recorder;
    std::vector<bool> answers;
    // Walks the enumerators by value, which needs them to be contiguous from 0 with flagsChanged
    // last. A kind added after flagsChanged would not be reached, and one added before it changes
    // the expected lists and the count of 15.
    for (int kind = 0; kind <= int(InputEventKind::flagsChanged); ++kind) {
        InputEvent event;
        event.kind = InputEventKind(kind);
        answers.push_back(dispatch(recorder, event));
    }
    EXPECT_EQ(recorder.calls,
              (std::vector<std::string>{"mouseDown", "mouseUp", "mouseDragged", "rightMouseDown",
                                        "rightMouseUp", "rightMouseDragged", "otherMouseDown", "otherMouseUp",
                                        "otherMouseDragged", "mouseEntered", "mouseMoved", "mouseExited",
                                        "keyDown", "keyUp", "flagsChanged"}));
    EXPECT_EQ(answers.size(), 15u);
    // The first call leaves one entry, an odd number, hence false. The second makes it two, hence
    // true.
    EXPECT_FALSE(answers[0]);
    EXPECT_TRUE(answers[1]);

    // The base class consumes nothing by itself, so an event without an override is reported as
    // unhandled.
    EventHandler consumesNothing;
    InputEvent key;
    key.kind = InputEventKind::keyDown;
    EXPECT_FALSE(dispatch(consumesNothing, key));
}

} // namespace
} // namespace tovra
