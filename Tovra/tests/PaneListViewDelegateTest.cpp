/*
 * Tests the delegate that sits between a pane's list and its user: which keys type into quick
 * select, run a bound action or move the cursor, and what clicks, long presses and focus changes
 * do. Each fixture joins a real list model to a fake pane, window and binding repository, feeds
 * input events straight to the delegate, and reads back the return value, the query, the
 * selection, the pane's log and the actions run. A false return means the event is left to the
 * list. Mouse tests also replace the shared timer clock, so long presses take no real time. The
 * last test sends Qt events through a real list view.
 */
#include "Tovra/Panes/PaneListViewDelegate.h"

#include "ListDelegateFakes.h"
#include "PaneFakes.h"
#include "Platform/Dispatch/MainTimers.h"
#include "Tovra/ListView/ListView.h"
#include "WidgetApplication.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <cstring>
#include <gtest/gtest.h>
#include <map>
#include <sstream>

namespace tovra::test {
namespace {

using Case = BaseAction::Case;

// A pressed key from a short name: a character types itself; "space", "esc", "bs", "down" and "altgr+ł";
// "alt+", "ctrl+", "shift+" and "super+" add modifiers.
KeyPress press(std::string name) {
    // The name must not be empty, since its first character is read below. Modifiers do not change
    // the text: "ctrl+a" still carries "a", so the delegate has to look at the modifiers to tell a
    // shortcut from typing.
    KeyPress key;
    const std::pair<const char*, Qt::KeyboardModifier> prefixes[] = {
        {"alt+", Qt::AltModifier},    {"ctrl+", Qt::ControlModifier},      {"shift+", Qt::ShiftModifier},
        {"super+", Qt::MetaModifier}, {"altgr+", Qt::GroupSwitchModifier}, {"kp", Qt::KeypadModifier}};
    // Repeats until a whole pass strips nothing, so prefixes may come in any order: "super+alt+a"
    // loses "super+" in the first pass and "alt+" in the second.
    for (bool found = true; found;) {
        found = false;
        for (const auto& [prefix, modifier] : prefixes) {
            // The name must be longer than the prefix, so something is left to be the key. "kp+"
            // loses "kp" and leaves "+" with the keypad modifier.
            if (name.size() > std::strlen(prefix) && name.starts_with(prefix)) {
                key.modifiers |= modifier;
                name = name.substr(std::strlen(prefix));
                found = true;
            }
        }
    }
    static const std::map<std::string, std::pair<int, QString>> named = {
        {"space", {Qt::Key_Space, " "}}, {"esc", {Qt::Key_Escape, "\x1b"}}, {"bs", {Qt::Key_Backspace, "\b"}},
        {"down", {Qt::Key_Down, ""}},    {"/", {Qt::Key_Slash, "/"}},
    };
    if (const auto found = named.find(name); found != named.end()) {
        key.key = found->second.first;
        key.text = found->second.second;
    } else {
        key.text = QString::fromStdString(name);
        // Qt's codes for ASCII letters are those of the capitals, so "a" becomes 0x41. Anything
        // from 0x80 up, such as "ł" or "€", has no code here and is known by its text alone.
        const QChar first = key.text.at(0).toUpper();
        key.key = first.unicode() < 0x80 ? first.unicode() : int(Qt::Key_unknown);
    }
    return key;
}

InputEvent keyDown(const std::string& name) {
    InputEvent event;
    event.kind = InputEventKind::keyDown;
    event.key = press(name);
    // The modifiers are held twice, in the event and in its key; both are filled so that they
    // agree whichever one is read.
    event.modifiers = event.key.modifiers;
    return event;
}

Hotkey hotkey(const std::string& name) {
    // The result is dereferenced unchecked, so the name must be one that makes a hotkey.
    return *Hotkey::fromKeyPress(press(name));
}

// Bindings of actions and of base actions to hotkeys.
class BindingRepository final : public ActionRepository {
public:
    std::vector<std::pair<Hotkey, std::shared_ptr<Action>>> bindings;
    std::vector<std::pair<BaseAction, Hotkey>> baseBindings;
    // Found by id.
    std::vector<std::shared_ptr<Action>> named;

    std::vector<std::shared_ptr<Action>> actions() const override { return named; }
    std::shared_ptr<Action> action(const std::string& id) const override {
        for (const auto& action : named) {
            if (action->id() == id)
                return action;
        }
        return nullptr;
    }
    // The first binding added for a key wins; a null result tells the caller that no action is
    // bound.
    std::shared_ptr<Action> action(const Hotkey& key) const override {
        for (const auto& [bound, action] : bindings) {
            if (bound == key)
                return action;
        }
        return nullptr;
    }
    std::vector<Hotkey> getHotkeys(const Action&) const override { return {}; }
    // Returns the keys in the order they were added. Asking per base action leaves the order in
    // which base actions are tried to the caller, which the declaration order test relies on.
    std::vector<Hotkey> getHotkeys(BaseAction base) const override {
        std::vector<Hotkey> keys;
        for (const auto& [bound, key] : baseBindings) {
            if (bound == base)
                keys.push_back(key);
        }
        return keys;
    }
};

struct KeyboardFixture {
    // Declared before the pane, which is built from its model; swapping the two would read a model
    // that does not exist yet.
    ListFixture list{numberedNames(10)};
    std::shared_ptr<FakeListHost> pane = std::make_shared<FakeListHost>(*list.model);
    std::shared_ptr<panes::FakeWindow> window = std::make_shared<panes::FakeWindow>();
    std::shared_ptr<BindingRepository> repository = std::make_shared<BindingRepository>();
    std::vector<std::string> ran;
    QString clipboard;
    std::uint64_t time = 1000;
    // The clipboard is handed over as a callback, so a test can set `clipboard` after the delegate
    // is built and the delegate sees the new text.
    PaneListViewDelegate delegate{pane, [this] { return clipboard; }};

    KeyboardFixture() {
        pane->window = window;
        pane->repository = repository;
    }
    void bind(const std::string& key) {
        repository->bindings.emplace_back(hotkey(key),
                                          std::make_shared<panes::LoggingAction<Action>>("run " + key, ran));
    }
    // "1" for a consumed key, "0" for one left to the list. As the list view does, a key is offered once
    // as a shortcut override and, when not taken, once more as the key press.
    std::string type(const std::vector<std::string>& keys) {
        std::string consumed;
        for (const auto& key : keys) {
            auto event = keyDown(key);
            // Both offers of one key share a timestamp, while the increment gives the next key a
            // new one. Without that, two real slashes in a row would look the same as one slash
            // offered twice.
            event.timestamp = ++time;
            const bool taken = delegate.keyDown(event) || delegate.keyDown(event);
            consumed += taken ? "1" : "0";
        }
        // Lets the model finish the work the keys started, so the query, cursor and selection can
        // be read right after this returns.
        EXPECT_TRUE(list.settle());
        return consumed;
    }
    std::string query() const { return list.model->quickSelect().query(); }
};

// One row of the key table. `query` is what quick select holds before the first key, and
// `consumed` has one digit per key: "101" for slash, down, x says that down was left to the list.
struct Sequence {
    const char* what;
    bool activateOnAnyCharacter;
    std::string query;
    std::vector<std::string> keys;
    std::string consumed;
    std::string expectedQuery;
    // The bound actions that ran, in the window.
    std::vector<std::string> ran;
    QString clipboard = {};
};

class KeySequenceTest : public ::testing::TestWithParam<Sequence> {};

TEST_P(KeySequenceTest, TypesQueryOrRunsBinding) {
    const auto& s = GetParam();
    KeyboardFixture f;
    // Every sequence runs with the same bindings, so an empty `ran` for a bound key such as "a"
    // proves that quick select took it first, not that there was nothing to run.
    for (const auto* key : {"a", "x", "/", "esc", "alt+a", "alt+bs", "ctrl+a", "super+a", "kp+", "kp-"})
        f.bind(key);
    f.pane->activateOnAnyCharacter = s.activateOnAnyCharacter;
    f.clipboard = s.clipboard;
    // An empty query is not set at all, so those rows start from a quick select that nothing has
    // touched.
    if (!s.query.empty())
        f.list.setQuery(s.query);

    EXPECT_EQ(f.type(s.keys), s.consumed);
    EXPECT_EQ(f.query(), s.expectedQuery);
    // Compares what went through the window, not the fixture's own `ran`, which the bound actions
    // are given as their log.
    EXPECT_EQ(f.window->ran, s.ran);
}

// Builds the same "run " labels that `bind` gives its actions; the two must stay in step.
std::vector<std::string> runs(std::initializer_list<const char*> keys) {
    std::vector<std::string> ids;
    for (const auto* key : keys)
        ids.push_back(std::string("run ") + key);
    return ids;
}

// With `activateOnAnyCharacter` off, a slash runs its binding and also arms quick select: the "x"
// after it is typed although "x" is bound. A further slash is typed as text, so slash, slash, x
// gives "/x". When the query is already "/", another slash replaces it with the clipboard, trimmed
// and without its line break: "  foo\nbar\t" becomes "foobar".
INSTANTIATE_TEST_SUITE_P(
    Keys, KeySequenceTest,
    ::testing::Values(
        Sequence{"bound letter starts quick select", true, "", {"a"}, "1", "a", {}},
        Sequence{"space alone is not typed", true, "", {"space"}, "0", "", {}},
        Sequence{"space inside a query is appended", true, "n", {"space", "b"}, "11", "n b", {}},
        Sequence{"alt letter reaches its binding", true, "", {"alt+a"}, "1", "", runs({"alt+a"})},
        Sequence{"alt backspace reaches its binding", true, "n0", {"alt+bs"}, "1", "n0", runs({"alt+bs"})},
        Sequence{"altgr types", true, "", {"altgr+ł"}, "1", "ł", {}},
        Sequence{"ctrl and super are not typed",
                 true,
                 "n",
                 {"ctrl+a", "super+a"},
                 "11",
                 "n",
                 runs({"ctrl+a", "super+a"})},
        Sequence{"escape clears the query", true, "n0", {"esc"}, "1", "", {}},
        Sequence{"escape with an empty query reaches its binding", true, "", {"esc"}, "1", "", runs({"esc"})},
        Sequence{"backspace drops the last character", true, "né", {"bs"}, "1", "n", {}},
        Sequence{"shift backspace is not an edit", true, "n0", {"shift+bs"}, "0", "n0", {}},
        Sequence{"characters outside the set are not typed", true, "n", {"€", "\x7f"}, "00", "n", {}},
        Sequence{"without any character a letter runs its binding", false, "", {"a"}, "1", "", runs({"a"})},
        Sequence{"slash then a letter", false, "", {"/", "a"}, "11", "a", runs({"/"})},
        Sequence{"slash, slash, x", false, "", {"/", "/", "x"}, "111", "/x", runs({"/"})},
        Sequence{"slash survives keys without text", false, "", {"/", "down", "x"}, "101", "x", runs({"/"})},
        Sequence{"a second slash pastes the clipboard",
                 false,
                 "/",
                 {"/"},
                 "1",
                 "foobar",
                 {},
                 QString("  foo\nbar\t")},
        Sequence{"slash slash with an empty clipboard", true, "", {"/", "/"}, "11", "", {}},
        Sequence{"keypad plus and minus reach their bindings",
                 true,
                 "",
                 {"kp+", "kp-"},
                 "11",
                 "",
                 runs({"kp+", "kp-"})},
        Sequence{"keypad plus inside a query is typed", true, "n", {"kp+", "kp-"}, "11", "n+-", {}},
        Sequence{"plain plus starts a query", true, "", {"+"}, "1", "+", {}}),
    [](const ::testing::TestParamInfo<Sequence>& info) {
        // GoogleTest takes only ASCII letters, digits and underscores in these names and needs
        // them unique, so "slash, slash, x" becomes "slash__slash__x". Two descriptions that
        // differ in punctuation alone would collide.
        std::string name;
        for (const char* p = info.param.what; *p; ++p)
            name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return name;
    });

TEST(PaneListViewDelegate, AnUnboundSlashIsNotTypedByItsSecondOffer) {
    // With no binding, the first offer of a slash is refused and the same key comes again. The
    // lone "/" must therefore leave the query empty, while a second real slash is typed, even with
    // a "down" between the two.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases{
        {{"/", "a"}, "a"}, {{"/", "/", "x"}, "/x"}, {{"/"}, ""}, {{"/", "down", "/"}, "/"}};
    for (const auto& [keys, query] : cases) {
        KeyboardFixture f;
        f.pane->activateOnAnyCharacter = false;
        f.type(keys);
        EXPECT_EQ(f.query(), query) << keys.size();
    }
}

TEST(PaneListViewDelegate, BaseActionsRunInDeclarationOrderAfterActions) {
    KeyboardFixture f;
    f.list.model->setCurrentIndex(3);
    // Bound to a later and an earlier command: the earlier one (move down) runs.
    f.repository->baseBindings = {{Case::selectAndMoveDown, hotkey("down")},
                                  {Case::moveDown, hotkey("down")}};
    EXPECT_EQ(f.type({"down"}), "1");
    EXPECT_EQ(f.list.model->currentIndex(), 4);
    EXPECT_TRUE(f.list.selected().empty());

    // An action on the same key wins over the command.
    f.bind("down");
    EXPECT_EQ(f.type({"down"}), "1");
    EXPECT_EQ(f.window->ran, runs({"down"}));
    EXPECT_EQ(f.list.model->currentIndex(), 4);

    // A key bound to nothing is left to the list.
    EXPECT_EQ(f.type({"shift+down"}), "0");
}

// Runs the same steps with the setting on and off. Losing focus redraws the cursor row in both
// cases; the query is cleared, and the indicator updated, just when the setting is on.
TEST(PaneListViewDelegate, FocusLossClearsTheQueryOnlyWhenConfigured) {
    for (const bool deactivate : {true, false}) {
        SCOPED_TRACE(deactivate);
        KeyboardFixture f;
        f.pane->deactivateWhenUnfocused = deactivate;
        f.type({"n", "0"});
        f.list.model->setCurrentIndex(2);
        // Drops what typing and moving the cursor logged, so the comparison below sees the focus
        // change alone.
        f.pane->log.clear();

        f.delegate.focusChanged(false);
        EXPECT_TRUE(f.list.settle());

        EXPECT_EQ(f.query(), deactivate ? "" : "n0");
        EXPECT_EQ(f.pane->log, deactivate ? (std::vector<std::string>{"redraw 2", "indicator"})
                                          : (std::vector<std::string>{"redraw 2"}));

        f.pane->log.clear();
        f.delegate.focusChanged(true);
        // Read from the model instead of assuming row 2, so the check does not depend on where the
        // cursor stands once the query is cleared.
        const auto current = std::to_string(f.list.model->currentIndex());
        EXPECT_EQ(f.pane->log, (std::vector<std::string>{"redraw " + current, "active"}));
    }
}

TEST(PaneListViewDelegate, NothingHappensOnceThePaneIsGone) {
    KeyboardFixture f;
    // An empty weak pointer stands for a pane already destroyed. Each call has to notice this and
    // return, and the key must be reported as not taken.
    PaneListViewDelegate orphan{std::weak_ptr<ListDelegateHost>{}};
    EXPECT_FALSE(orphan.keyDown(keyDown("a")));
    orphan.performBaseAction(Case::end);
    orphan.focusChanged(true);
    orphan.frameChanged();

    f.delegate.frameChanged();
    // With a live pane the drop is passed on with its files, target folder and mode, which the
    // fake logs as a count and a path.
    f.delegate.drop({f.list.fs->file("/d/n01")}, f.list.fs->file("/e"), CopyMode::move);
    EXPECT_EQ(f.pane->log, (std::vector<std::string>{"header", "move 1 to /e"}));

    // A key that names no hotkey is not offered to quick select either.
    InputEvent nameless;
    nameless.kind = InputEventKind::keyDown;
    EXPECT_FALSE(f.delegate.keyDown(nameless));
    EXPECT_EQ(f.query(), "");
}

// Letters and digits of several scripts pass, and so does a letter followed by a combining accent.
// Among signs the choice is narrow: "+", "^" and "$" pass while "=", "<" and "€" do not. One
// control character spoils the whole text, as "a\x01" shows.
TEST(PaneListViewDelegate, QuickSelectCharacters) {
    for (const auto* text : {"a", "Z", "7", "é", "ж", "٣", "-", "+", "^", "$", " ", ".", "_", "(", "e\u0301"})
        EXPECT_TRUE(PaneListViewDelegate::isQuickSelectText(text)) << text;
    for (const auto* text : {"", "\t", "\x1b", "€", "=", "<", "|", "\xff", "a\x01"})
        EXPECT_FALSE(PaneListViewDelegate::isQuickSelectText(text)) << text;
}

// --- Mouse

// Records the context each run applies: "id in pane" with the "mode" argument when there is one.
class ContextAction final : public Action {
public:
    ContextAction(std::string id, std::vector<std::string>& log) : m_id(std::move(id)), m_log(log) {}
    std::string id() const override { return m_id; }
    std::string name() const override { return m_id; }
    bool isApplicable(const ActionContext&) const override { return true; }
    // Leaves out the parts the context lacks, so the logged line tells exactly which panes and
    // arguments were passed. A missing active pane shows as "-", and a mode that is not a string
    // as "?".
    void apply(const ActionContext& context) const override {
        std::string line = m_id + " in " + (context.activePane ? context.activePane->id() : "-");
        if (context.inactivePane)
            line += " and " + context.inactivePane->id();
        if (const auto mode = context.args["mode"])
            line += " mode " + mode->as<std::string>().value_or("?");
        m_log.push_back(line);
    }

private:
    std::string m_id;
    // A reference to the fixture's vector, which must outlive every run of the action.
    std::vector<std::string>& m_log;
};

// Rows 20 px high in one column; the application's modifiers are what `held` says.
struct MouseFixture {
    ListFixture list{numberedNames(12)};
    std::shared_ptr<FakeListHost> pane = std::make_shared<FakeListHost>(*list.model);
    std::shared_ptr<panes::FakeWindow> window = std::make_shared<panes::FakeWindow>();
    std::shared_ptr<BindingRepository> repository = std::make_shared<BindingRepository>();
    std::shared_ptr<platform::FakeClock> clock = std::make_shared<platform::FakeClock>();
    std::vector<std::string> applied;
    Qt::KeyboardModifiers held;
    // The modifiers come through a callback that reads `held` at the time of the call, so a test
    // can change them between events. A shared pointer lets a test destroy the delegate early or
    // hand it to a list view.
    std::shared_ptr<PaneListViewDelegate> delegate = std::make_shared<PaneListViewDelegate>(
        pane, [] { return QString(); }, [this] { return held; });

    MouseFixture() {
        pane->window = window;
        pane->repository = repository;
        pane->context = std::make_shared<panes::FakePane>(list.model, nullptr);
        // These actions have no hotkey and can be found by id alone.
        for (const auto* id : {"core.open", "core.open.folder", "core.context.menu"})
            repository->named.push_back(std::make_shared<ContextAction>(id, applied));
        // The timers are shared by the whole process, so the clock installed here affects
        // everything that uses them until the destructor takes it out.
        platform::MainTimers::shared().installClock(clock);
    }
    ~MouseFixture() {
        // Moves far past any wait a test left behind and drains the queue while the members still
        // exist. Only then is the clock removed, so no pending long press is carried into the next
        // test.
        clock->advance(std::chrono::hours(1));
        platform::MainQueue::shared().drain();
        platform::MainTimers::shared().installClock(nullptr);
    }

    static InputEvent at(InputEventKind kind, std::int64_t row, int clicks = 1,
                         MouseButton button = MouseButton::left) {
        InputEvent event;
        event.kind = kind;
        // Aims 5 px below the top edge of the row: with rows of 20 px, row 3 gives y = 65, inside
        // its span from 60 to 80.
        event.position = QPointF(10, double(row) * GridDisplayMode::rowHeight + 5);
        event.button = button;
        event.clickCount = clicks;
        return event;
    }
    void advance(double seconds) {
        clock->advance(
            std::chrono::duration_cast<platform::Clock::duration>(std::chrono::duration<double>(seconds)));
        // Moving the clock is not enough by itself: work waiting on the main queue has to run
        // before a test can look at its effects.
        platform::MainQueue::shared().drain();
    }
    std::int64_t cursor() const { return list.model->currentIndex(); }
};

TEST(PaneListViewDelegateMouse, ClicksMoveTheCursorAndShiftOrCtrlChangeTheSelection) {
    // `from` is the cursor before the click and `to` the row clicked. Shift adds both ends and
    // everything between, in either direction, and keeps row 9; ctrl flips the clicked row alone.
    struct Case {
        const char* what;
        Qt::KeyboardModifiers held;
        std::int64_t from, to;
        bool consumed;
        std::vector<std::int64_t> selected;
    };
    // Row 9 is selected beforehand.
    const Case cases[] = {
        {"plain click", Qt::NoModifier, 2, 7, false, {9}},
        {"shift adds the range", Qt::ShiftModifier, 2, 7, true, {2, 3, 4, 5, 6, 7, 9}},
        {"shift upwards", Qt::ShiftModifier, 7, 2, true, {2, 3, 4, 5, 6, 7, 9}},
        {"shift on the cursor row", Qt::ShiftModifier, 4, 4, true, {4, 9}},
        {"ctrl toggles a selected row", Qt::ControlModifier, 2, 9, true, {}},
        {"ctrl toggles an unselected row", Qt::ControlModifier, 2, 4, true, {4, 9}},
        {"shift wins over ctrl", Qt::ShiftModifier | Qt::ControlModifier, 2, 3, true, {2, 3, 9}},
        {"super is no modifier here", Qt::MetaModifier, 2, 4, false, {9}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MouseFixture f;
        f.list.model->select(9);
        f.list.model->setCurrentIndex(c.from);
        ASSERT_TRUE(f.list.settle());
        f.pane->log.clear();
        f.held = c.held;

        auto press = MouseFixture::at(InputEventKind::mouseDown, c.to);
        // The event's own modifiers are not read: the keys held when it is handled are.
        press.modifiers = Qt::ShiftModifier | Qt::ControlModifier;
        EXPECT_EQ(f.delegate->mouseDown(press), c.consumed);
        EXPECT_TRUE(f.list.settle());

        EXPECT_EQ(f.cursor(), c.to);
        EXPECT_EQ(f.list.selected(), c.selected);
        // The new cursor row is named before the old one, and the scroll follows the redraw. A
        // click on the cursor row itself changes no cursor and logs nothing.
        const std::vector<std::string> shown{"redraw " + std::to_string(c.to) + " " + std::to_string(c.from),
                                             "scroll " + std::to_string(c.to)};
        EXPECT_EQ(f.pane->log, c.from == c.to ? std::vector<std::string>{} : shown);
        EXPECT_TRUE(f.window->ran.empty());
    }
}

TEST(PaneListViewDelegateMouse, NotConsumedWithoutARowACursorOrThePane) {
    MouseFixture f;
    // With shift held, a press that was handled by mistake would select rows, which the empty
    // selection at the end would reveal.
    f.held = Qt::ShiftModifier;
    const auto press = MouseFixture::at(InputEventKind::rightMouseDown, 3);

    // Without a display mode no row can be found under the pointer. Below, the mode is back but
    // the cursor is -1, and the press must not give it a row.
    f.pane->hasMode = false;
    EXPECT_FALSE(f.delegate->mouseDown(press));
    EXPECT_FALSE(f.delegate->rightMouseDown(press));
    f.pane->hasMode = true;

    f.list.model->setCurrentIndex(-1);
    EXPECT_FALSE(f.delegate->mouseDown(press));
    EXPECT_FALSE(
        f.delegate->otherMouseUp(MouseFixture::at(InputEventKind::otherMouseUp, 3, 1, MouseButton::middle)));
    EXPECT_EQ(f.cursor(), -1);

    PaneListViewDelegate orphan{std::weak_ptr<ListDelegateHost>{}};
    EXPECT_FALSE(orphan.mouseDown(press));
    EXPECT_FALSE(orphan.rightMouseDown(press));
    EXPECT_FALSE(orphan.rightMouseUp(press));

    EXPECT_TRUE(f.list.selected().empty());
    EXPECT_TRUE(f.window->ran.empty());
}

TEST(PaneListViewDelegateMouse, ADoubleClickOpensInTheWindowsOwnContext) {
    MouseFixture f;
    EXPECT_FALSE(f.delegate->mouseDown(MouseFixture::at(InputEventKind::mouseDown, 5)));
    EXPECT_EQ(f.cursor(), 5);
    EXPECT_FALSE(f.delegate->mouseUp(MouseFixture::at(InputEventKind::mouseUp, 5)));
    EXPECT_TRUE(f.window->ran.empty());

    EXPECT_FALSE(f.delegate->mouseDown(MouseFixture::at(InputEventKind::mouseDown, 5, 2)));
    // The release of the second click opens the file, not its press, so the press can still go to
    // the list.
    EXPECT_TRUE(f.delegate->mouseUp(MouseFixture::at(InputEventKind::mouseUp, 5, 2)));
    // The window's run without a context: its own window, active and inactive pane, no arguments.
    EXPECT_EQ(f.window->ran, std::vector<std::string>{"core.open"});
    EXPECT_TRUE(f.applied.empty());

    // Dragging lets the cursor follow the pointer and leaves the drag to the list.
    EXPECT_FALSE(f.delegate->mouseDragged(MouseFixture::at(InputEventKind::mouseDragged, 6)));
    EXPECT_FALSE(f.delegate->mouseDragged(MouseFixture::at(InputEventKind::mouseDragged, 7)));
    EXPECT_EQ(f.cursor(), 7);
}

TEST(PaneListViewDelegateMouse, ARightClickShowsTheMenuAtOnceUnlessItSelects) {
    MouseFixture f;
    EXPECT_TRUE(f.delegate->rightMouseDown(MouseFixture::at(InputEventKind::rightMouseDown, 4)));
    EXPECT_EQ(f.cursor(), 4);
    EXPECT_EQ(f.window->ran, std::vector<std::string>{"core.context.menu"});
    EXPECT_TRUE(f.list.selected().empty());
    // The menu came with the press and no wait was started, so this release has nothing to end and
    // goes to the list.
    EXPECT_FALSE(f.delegate->rightMouseUp(MouseFixture::at(InputEventKind::rightMouseUp, 4)));
    EXPECT_FALSE(f.delegate->hasLongRightClick());
}

TEST(PaneListViewDelegateMouse, WhenARightClickSelectsOnlyALongPressShowsTheMenu) {
    // A quick release toggles the row only.
    {
        MouseFixture f;
        f.pane->rightClickSelectOn = true;
        EXPECT_TRUE(f.delegate->rightMouseDown(MouseFixture::at(InputEventKind::rightMouseDown, 4)));
        EXPECT_EQ(f.cursor(), 4);
        EXPECT_EQ(f.list.selected(), std::vector<std::int64_t>{4});
        // Released 0.4 s after the press, before the half second is up. The long advance that
        // follows proves that the release cancelled the wait and did not just come ahead of it.
        f.advance(0.4);
        EXPECT_TRUE(f.delegate->rightMouseUp(MouseFixture::at(InputEventKind::rightMouseUp, 4)));
        f.advance(5);
        EXPECT_TRUE(f.window->ran.empty());
        // The next release has no press to end.
        EXPECT_FALSE(f.delegate->rightMouseUp(MouseFixture::at(InputEventKind::rightMouseUp, 4)));
    }
    // A held press shows the menu after half a second, with the row already toggled; the release that
    // follows still belongs to it.
    {
        MouseFixture f;
        f.pane->rightClickSelectOn = true;
        // Selected beforehand so that the press has something to undo: the empty selection checked
        // below is the result of the toggle.
        f.list.model->select(6);
        EXPECT_TRUE(f.delegate->rightMouseDown(MouseFixture::at(InputEventKind::rightMouseDown, 6)));
        f.advance(0.49);
        EXPECT_TRUE(f.window->ran.empty());
        f.advance(0.01);
        EXPECT_EQ(f.window->ran, std::vector<std::string>{"core.context.menu"});
        EXPECT_TRUE(f.list.selected().empty());
        EXPECT_TRUE(f.delegate->rightMouseUp(MouseFixture::at(InputEventKind::rightMouseUp, 6)));
        EXPECT_FALSE(f.delegate->rightMouseUp(MouseFixture::at(InputEventKind::rightMouseUp, 6)));
    }
    // A second press replaces the first one's wait: one menu, half a second after the second press.
    {
        MouseFixture f;
        f.pane->rightClickSelectOn = true;
        f.delegate->rightMouseDown(MouseFixture::at(InputEventKind::rightMouseDown, 2));
        // The second press comes at 0.3 s. At 0.6 s the first wait would have ended, yet no menu
        // is shown; at 0.9 s the second one, due at 0.8 s, has. Both rows stay toggled, since
        // replacing the wait undoes no selection.
        f.advance(0.3);
        f.delegate->rightMouseDown(MouseFixture::at(InputEventKind::rightMouseDown, 3));
        f.advance(0.3);
        EXPECT_TRUE(f.window->ran.empty());
        f.advance(0.3);
        EXPECT_EQ(f.window->ran, std::vector<std::string>{"core.context.menu"});
        EXPECT_EQ(f.list.selected(), (std::vector<std::int64_t>{2, 3}));
    }
    // A wait outlived by its delegate or its pane does nothing.
    {
        MouseFixture f;
        f.pane->rightClickSelectOn = true;
        f.delegate->rightMouseDown(MouseFixture::at(InputEventKind::rightMouseDown, 2));
        // Releases the last owner during the wait, so the timer finds no delegate when it comes
        // due.
        f.delegate.reset();
        f.advance(1);
        EXPECT_TRUE(f.window->ran.empty());

        // A separate pane owned by this block alone, because the fixture keeps its own alive. The
        // delegate does not own it, so the reset below destroys it while the delegate lives on. It
        // shares the fixture's window, where a wrongly shown menu would be seen.
        auto pane = std::make_shared<FakeListHost>(*f.list.model);
        pane->rightClickSelectOn = true;
        pane->window = f.window;
        pane->repository = f.repository;
        PaneListViewDelegate delegate{pane};
        delegate.rightMouseDown(MouseFixture::at(InputEventKind::rightMouseDown, 5));
        pane.reset();
        f.advance(1);
        EXPECT_TRUE(f.window->ran.empty());
    }
}

TEST(PaneListViewDelegateMouse, AMiddleClickOpensTheFolderInABackgroundTab) {
    MouseFixture f;
    // Press, drag and release each move the cursor, here to rows 3, 4 and 5, but just the release
    // is consumed and opens the folder.
    EXPECT_FALSE(f.delegate->otherMouseDown(
        MouseFixture::at(InputEventKind::otherMouseDown, 3, 1, MouseButton::middle)));
    EXPECT_EQ(f.cursor(), 3);
    EXPECT_FALSE(f.delegate->otherMouseDragged(
        MouseFixture::at(InputEventKind::otherMouseDragged, 4, 0, MouseButton::middle)));
    EXPECT_EQ(f.cursor(), 4);
    EXPECT_TRUE(
        f.delegate->otherMouseUp(MouseFixture::at(InputEventKind::otherMouseUp, 5, 1, MouseButton::middle)));
    EXPECT_EQ(f.cursor(), 5);
    // This pane is the active pane even when the window's active pane is the other one.
    EXPECT_EQ(f.applied, std::vector<std::string>{"core.open.folder in pane mode newTabBackground"});

    EXPECT_FALSE(f.delegate->otherMouseUp(
        MouseFixture::at(InputEventKind::otherMouseUp, 6, 1, MouseButton::backward)));
    EXPECT_EQ(f.applied.size(), 1u);
}

// The list view itself keeps the back and forward buttons from the delegate.
TEST(PaneListViewDelegateMouse, OnlyTheMiddleOfTheOtherButtonsReachesTheDelegate) {
    // Qt needs the application object before any widget is created; being declared first, it is
    // also destroyed last.
    WidgetApplication app;
    MouseFixture f;
    ListView view;
    view.resize(200, 300);
    view.setDelegate(f.delegate);
    const auto send = [&view](QEvent::Type type, Qt::MouseButton button, std::int64_t row) {
        const QPointF point(10, double(row) * GridDisplayMode::rowHeight + 5);
        QMouseEvent event(type, point, view.mapToGlobal(point), button,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : button, Qt::NoModifier);
        QCoreApplication::sendEvent(&view, &event);
    };
    for (const auto button : {Qt::BackButton, Qt::ForwardButton}) {
        send(QEvent::MouseButtonPress, button, 4);
        send(QEvent::MouseButtonRelease, button, 4);
    }
    // The cursor is still at its starting row 0, although row 4 was pressed: neither button
    // reached the delegate, which moves the cursor on such presses.
    EXPECT_EQ(f.cursor(), 0);
    EXPECT_TRUE(f.applied.empty());

    send(QEvent::MouseButtonPress, Qt::MiddleButton, 4);
    send(QEvent::MouseButtonRelease, Qt::MiddleButton, 4);
    EXPECT_EQ(f.cursor(), 4);
    EXPECT_EQ(f.applied, std::vector<std::string>{"core.open.folder in pane mode newTabBackground"});
}

} // namespace
} // namespace tovra::test
