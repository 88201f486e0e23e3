/*
 * Checks how touch bar items are read from nodra text, written back, and offered for the modifier
 * keys held. Text goes through read() into items. These are either compared field by field and
 * sent through writeList and readList again, or handed to chooseTouchBarItems with a small
 * in-memory action repository. The reading is lenient: a bad element or field drops out or falls
 * back, and the rest of the list stays.
 */
#include "Tovra/Shell/TouchBarModel.h"

#include "TovraApi/UI/Action.h"
#include "TovraApi/UI/ActionRepository.h"

#include <gtest/gtest.h>
#include <map>

namespace tovra {
namespace {

using Constraints = TouchBarItem::ModifierConstraints;
using Mode = TouchBarItem::DisplayMode;

const auto shift = ModifierFlags::shift;
const auto control = ModifierFlags::control;
const auto option = ModifierFlags::option;
const auto command = ModifierFlags::command;

// Applicable in any context, so in these tests an offer depends on the item's modifiers and on the
// repository knowing the id, not on the action itself.
class NamedAction final : public Action {
public:
    explicit NamedAction(std::string id) : m_id(std::move(id)) {}
    std::string id() const override { return m_id; }
    std::string name() const override { return m_id; }
    bool isApplicable(const ActionContext&) const override { return true; }
    void apply(const ActionContext&) const override {}

private:
    std::string m_id;
};

// Answers lookups by id alone. The hotkey lookups and the action list stay empty.
class MapRepository final : public ActionRepository {
public:
    explicit MapRepository(std::vector<std::string> ids) {
        for (auto& id : ids)
            m_actions[id] = std::make_shared<NamedAction>(id);
    }
    std::vector<std::shared_ptr<Action>> actions() const override { return {}; }
    std::shared_ptr<Action> action(const std::string& id) const override {
        const auto it = m_actions.find(id);
        // An unknown id gives null, which is how the item for "x" below comes to have no action.
        return it == m_actions.end() ? nullptr : it->second;
    }
    std::shared_ptr<Action> action(const Hotkey&) const override { return nullptr; }
    std::vector<Hotkey> getHotkeys(const Action&) const override { return {}; }
    std::vector<Hotkey> getHotkeys(BaseAction) const override { return {}; }

private:
    std::map<std::string, std::shared_ptr<Action>> m_actions;
};

// The text must hold a list: value() is called on the result without a check.
std::vector<TouchBarItem> read(const std::string& text) {
    const auto value = nodra::parse(text, nodra::Options::none)->root();
    return TouchBarItem::readList(*value).value();
}

TEST(TouchBarModelTest, ModifierConstraints) {
    // Each expectation pairs the required modifiers with the excluded ones. Case and outer blanks
    // don't matter, and "alt" and "ctrl" are other spellings of option and control. A blank after
    // the minus makes the word unknown, so "- shift" gives nothing, just like "hyper" or "-fn".
    const std::vector<std::pair<std::string, Constraints>> cases{
        {"shift", {shift, {}}},
        {"-shift", {{}, shift}},
        {"cmd, opt", {command | option, {}}},
        {"- shift", {}},
        {"  SHIFT\t", {shift, {}}},
        {"ctrl,-alt,control,-Option", {control, option}},
        {"command,alt,-ctrl", {command | option, control}},
        {"", {}},
        {",,hyper,-fn", {}},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(TouchBarItem::parseModifierConstraints(text), expected) << text;
}

TEST(TouchBarModelTest, ReadingItems) {
    const auto items = read(R"([
        "core.copy", 3, { title: "no action" }, { action: 5 },
        { action: "a", title: "Alpha", mode: "iconAndText", backgroundColor: #FF0000, textColor: "#00FF00",
          modifiers: "shift" },
        { action: "b", title: 7, mode: "Icon", backgroundColor: true, modifiers: 1 },
        { action: "c", mode: "text" }, { action: "d", mode: "icon" }, { action: "e", mode: "textAndIcon" }
    ])");
    // Nine elements go in. The text, the number, the dictionary without an action and the one
    // whose action is a number are dropped, which leaves "a" to "e". The assert guards the
    // indexing below.
    ASSERT_EQ(items.size(), 5u);
    EXPECT_EQ(items[0].actionId, "a");
    EXPECT_EQ(items[0].title, "Alpha");
    // "iconAndText" and "textAndIcon" name the same mode.
    EXPECT_EQ(items[0].displayMode, Mode::textAndIcon);
    EXPECT_EQ(items[0].backgroundColor, QColor(255, 0, 0));
    EXPECT_EQ(items[0].textColor, QColor(0, 255, 0));
    EXPECT_EQ(items[0].modifierConstraints, (Constraints{shift, {}}));
    // A field of the wrong type counts as absent and does not cost the item its place.
    EXPECT_EQ(items[1].title, std::nullopt);
    // Unlike modifier names, mode names are case-sensitive: "Icon" is not "icon" and falls back to
    // automatic.
    EXPECT_EQ(items[1].displayMode, Mode::automatic);
    EXPECT_EQ(items[1].backgroundColor, std::nullopt);
    EXPECT_EQ(items[1].modifierConstraints, Constraints{});
    EXPECT_EQ(items[2].displayMode, Mode::text);
    EXPECT_EQ(items[3].displayMode, Mode::icon);
    EXPECT_EQ(items[4].displayMode, Mode::textAndIcon);
    // A value that is no list gives no result at all, which differs from an empty list.
    EXPECT_FALSE(TouchBarItem::readList(*nodra::toNodra("a")));

    // Written and read again, every field comes back.
    const auto again = TouchBarItem::readList(*TouchBarItem::writeList(items)).value();
    ASSERT_EQ(again.size(), items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(again[i].actionId, items[i].actionId);
        EXPECT_EQ(again[i].title, items[i].title);
        EXPECT_EQ(again[i].displayMode, items[i].displayMode);
        EXPECT_EQ(again[i].backgroundColor, items[i].backgroundColor);
        EXPECT_EQ(again[i].textColor, items[i].textColor);
        EXPECT_EQ(again[i].modifierConstraints, items[i].modifierConstraints);
    }
}

TEST(TouchBarModelTest, ChoosingByHeldModifiers) {
    const MapRepository repository({"a", "b", "c", "d"});
    const auto items = read(R"([
        { action: "a", modifiers: "shift", title: "first a" }, { action: "b", modifiers: "-shift" },
        { action: "c", modifiers: "cmd, opt" }, { action: "a", title: "second a" }, { action: "x" },
        { action: "d" }
    ])");
    // With shift held, "first a" is offered, "b" is excluded, and "second a" is left out because
    // its action is already taken. "cmd, opt" needs just one of its keys, so option alone offers
    // "c". The order of the list is kept, and "x" has no action to offer.
    const std::vector<std::pair<ModifierFlags, std::vector<std::string>>> cases{
        {{}, {"b", "second a", "d"}},
        {shift, {"first a", "d"}},
        {option, {"b", "c", "second a", "d"}},
        {command | option, {"b", "c", "second a", "d"}},
        {shift | command, {"first a", "c", "d"}},
        // Keys other than the four modifiers play no part.
        {ModifierFlags(std::uint64_t(1) << 40), {"b", "second a", "d"}},
    };
    for (const auto& [held, expected] : cases) {
        std::vector<std::string> offered;
        for (const auto& [item, action] : chooseTouchBarItems(items, repository, held)) {
            EXPECT_EQ(action->id(), item.actionId);
            // The title tells the two items for "a" apart; the others have none and show as their
            // ids.
            offered.push_back(item.title.value_or(item.actionId));
        }
        EXPECT_EQ(offered, expected) << held.rawValue();
    }
}

} // namespace
} // namespace tovra
