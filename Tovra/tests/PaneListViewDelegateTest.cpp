#include "Tovra/Panes/PaneListViewDelegate.h"

#include "ListDelegateFakes.h"
#include "PaneFakes.h"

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
    KeyPress key;
    const std::pair<const char*, Qt::KeyboardModifier> prefixes[] = {{"alt+", Qt::AltModifier},
                                                                     {"ctrl+", Qt::ControlModifier},
                                                                     {"shift+", Qt::ShiftModifier},
                                                                     {"super+", Qt::MetaModifier},
                                                                     {"altgr+", Qt::GroupSwitchModifier}};
    for (bool found = true; found;) {
        found = false;
        for (const auto& [prefix, modifier] : prefixes) {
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
        const QChar first = key.text.at(0).toUpper();
        key.key = first.unicode() < 0x80 ? first.unicode() : int(Qt::Key_unknown);
    }
    return key;
}

InputEvent keyDown(const std::string& name) {
    InputEvent event;
    event.kind = InputEventKind::keyDown;
    event.key = press(name);
    event.modifiers = event.key.modifiers;
    return event;
}

Hotkey hotkey(const std::string& name) {
    return *Hotkey::fromKeyPress(press(name));
}

// Bindings of actions and of base actions to hotkeys.
class BindingRepository final : public ActionRepository {
public:
    std::vector<std::pair<Hotkey, std::shared_ptr<Action>>> bindings;
    std::vector<std::pair<BaseAction, Hotkey>> baseBindings;

    std::vector<std::shared_ptr<Action>> actions() const override { return {}; }
    std::shared_ptr<Action> action(const std::string&) const override { return nullptr; }
    std::shared_ptr<Action> action(const Hotkey& key) const override {
        for (const auto& [bound, action] : bindings) {
            if (bound == key)
                return action;
        }
        return nullptr;
    }
    std::vector<Hotkey> getHotkeys(const Action&) const override { return {}; }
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
    ListFixture list{numberedNames(10)};
    std::shared_ptr<FakeListHost> pane = std::make_shared<FakeListHost>(*list.model);
    std::shared_ptr<panes::FakeWindow> window = std::make_shared<panes::FakeWindow>();
    std::shared_ptr<BindingRepository> repository = std::make_shared<BindingRepository>();
    std::vector<std::string> ran;
    QString clipboard;
    std::uint64_t time = 1000;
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
            event.timestamp = ++time;
            const bool taken = delegate.keyDown(event) || delegate.keyDown(event);
            consumed += taken ? "1" : "0";
        }
        EXPECT_TRUE(list.settle());
        return consumed;
    }
    std::string query() const { return list.model->quickSelect().query(); }
};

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
    for (const auto* key : {"a", "x", "/", "esc", "alt+a", "alt+bs", "ctrl+a", "super+a"})
        f.bind(key);
    f.pane->activateOnAnyCharacter = s.activateOnAnyCharacter;
    f.clipboard = s.clipboard;
    if (!s.query.empty())
        f.list.setQuery(s.query);

    EXPECT_EQ(f.type(s.keys), s.consumed);
    EXPECT_EQ(f.query(), s.expectedQuery);
    EXPECT_EQ(f.window->ran, s.ran);
}

std::vector<std::string> runs(std::initializer_list<const char*> keys) {
    std::vector<std::string> ids;
    for (const auto* key : keys)
        ids.push_back(std::string("run ") + key);
    return ids;
}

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
        Sequence{"slash slash with an empty clipboard", true, "", {"/", "/"}, "11", "", {}}),
    [](const ::testing::TestParamInfo<Sequence>& info) {
        std::string name;
        for (const char* p = info.param.what; *p; ++p)
            name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return name;
    });

TEST(PaneListViewDelegate, AnUnboundSlashIsNotTypedByItsSecondOffer) {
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

TEST(PaneListViewDelegate, FocusLossClearsTheQueryOnlyWhenConfigured) {
    for (const bool deactivate : {true, false}) {
        SCOPED_TRACE(deactivate);
        KeyboardFixture f;
        f.pane->deactivateWhenUnfocused = deactivate;
        f.type({"n", "0"});
        f.list.model->setCurrentIndex(2);
        f.pane->log.clear();

        f.delegate.focusChanged(false);
        EXPECT_TRUE(f.list.settle());

        EXPECT_EQ(f.query(), deactivate ? "" : "n0");
        EXPECT_EQ(f.pane->log, deactivate ? (std::vector<std::string>{"redraw 2", "indicator"})
                                          : (std::vector<std::string>{"redraw 2"}));

        f.pane->log.clear();
        f.delegate.focusChanged(true);
        const auto current = std::to_string(f.list.model->currentIndex());
        EXPECT_EQ(f.pane->log, (std::vector<std::string>{"redraw " + current, "active"}));
    }
}

TEST(PaneListViewDelegate, NothingHappensOnceThePaneIsGone) {
    KeyboardFixture f;
    PaneListViewDelegate orphan{std::weak_ptr<ListDelegateHost>{}};
    EXPECT_FALSE(orphan.keyDown(keyDown("a")));
    orphan.performBaseAction(Case::end);
    orphan.focusChanged(true);
    orphan.frameChanged();

    f.delegate.frameChanged();
    f.delegate.drop({f.list.fs->file("/d/n01")}, f.list.fs->file("/e"), CopyMode::move);
    EXPECT_EQ(f.pane->log, (std::vector<std::string>{"header", "move 1 to /e"}));

    // A key that names no hotkey is not offered to quick select either.
    InputEvent nameless;
    nameless.kind = InputEventKind::keyDown;
    EXPECT_FALSE(f.delegate.keyDown(nameless));
    EXPECT_EQ(f.query(), "");
}

TEST(PaneListViewDelegate, QuickSelectCharacters) {
    for (const auto* text : {"a", "Z", "7", "é", "ж", "٣", "-", "+", "^", "$", " ", ".", "_", "(", "e\u0301"})
        EXPECT_TRUE(PaneListViewDelegate::isQuickSelectText(text)) << text;
    for (const auto* text : {"", "\t", "\x1b", "€", "=", "<", "|", "\xff", "a\x01"})
        EXPECT_FALSE(PaneListViewDelegate::isQuickSelectText(text)) << text;
}

} // namespace
} // namespace tovra::test
