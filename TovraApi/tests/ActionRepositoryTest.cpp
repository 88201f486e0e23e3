/*
 * Checks the fixed table of base actions and the lookups that ActionRepository offers to C++ and
 * Lua. The BaseActionTest cases read the table directly. The others run over a fake repository
 * that answers from one list and one map; the fixture fills both and publishes the repository and
 * one action as Lua globals. Lua snippets go through test::runLua, which hands back results or an
 * error text to compare.
 */
#include "TovraApi/UI/ActionRepository.h"

#include "TovraApi/UI/BaseAction.h"
#include "TovraApi/tests/ActionTestSupport.h"
#include "Vimbra/LuaVirtualMachineFactory.h"

#include <gtest/gtest.h>
#include <map>
#include <set>

namespace tovra {
namespace {

// Walks the table by position, so the order of values() must match the enum: entry i has to carry
// the case whose number is i.
TEST(BaseActionTest, EveryCaseHasItsOwnIdentifierAndName) {
    const auto& values = BaseAction::values();
    std::set<std::string_view> identifiers;
    for (std::size_t i = 0; i < values.size(); ++i) {
        const BaseAction action = values[i];
        EXPECT_EQ(action.value(), static_cast<BaseAction::Case>(i)) << i;
        EXPECT_TRUE(action.rawValue().starts_with("core.")) << action.rawValue();
        EXPECT_FALSE(action.name().empty()) << action.rawValue();
        // insert reports false in second for a text already in the set, so two cases sharing an
        // identifier fail here.
        EXPECT_TRUE(identifiers.insert(action.rawValue()).second) << action.rawValue();
        EXPECT_EQ(BaseAction::fromRawValue(action.rawValue()), action) << action.rawValue();
        EXPECT_EQ(std::hash<BaseAction>{}(action), std::hash<std::string_view>{}(action.rawValue()));
        EXPECT_EQ(action.displayInActionsPanel(), action.value() == BaseAction::Case::select);
    }
}

TEST(BaseActionTest, IdentifiersAndNamesScriptsAndKeyFilesUse) {
    struct Row {
        BaseAction::Case value;
        std::string_view identifier;
        std::string_view name;
    };
    for (const Row& row : std::initializer_list<Row>{
             {BaseAction::Case::moveDown, "core.move.down", "Move down"},
             {BaseAction::Case::select, "core.select", "Invert Selection for Current Item"},
             {BaseAction::Case::changeCurrentPane, "core.change.current.pane", "Change current pane"},
             {BaseAction::Case::end, "core.move.end", "End"},
             {BaseAction::Case::selectAndHalfPageDown, "core.select.move.half.page.down",
              "Select and Half Page Down"},
         }) {
        EXPECT_EQ(BaseAction(row.value).rawValue(), row.identifier);
        EXPECT_EQ(BaseAction(row.value).name(), row.name);
    }
    EXPECT_EQ(BaseAction::values().front(), BaseAction::Case::moveDown);
    EXPECT_EQ(BaseAction::values().back(), BaseAction::Case::selectAndHalfPageDown);
    // Lookup is exact: neither letter case nor a trailing space is forgiven.
    EXPECT_FALSE(BaseAction::fromRawValue("Core.Move.Down"));
    EXPECT_FALSE(BaseAction::fromRawValue("core.move.down "));
}

// A repository over fixed actions and bindings.
class FakeRepository final : public ActionRepository {
public:
    std::vector<std::shared_ptr<Action>> actions() const override { return registered; }
    std::shared_ptr<Action> action(const std::string& id) const override {
        for (const auto& action : registered) {
            if (action->id() == id)
                return action;
        }
        return nullptr;
    }
    // Goes through the bindings in key order and stops at the first match. The key is then looked
    // up as an action id, so a hotkey bound under a "base:" key gives null unless an action is
    // registered with that very id.
    std::shared_ptr<Action> action(const Hotkey& hotkey) const override {
        for (const auto& [id, hotkeys] : bindings) {
            for (const auto& bound : hotkeys) {
                if (bound == hotkey)
                    return action(id);
            }
        }
        return nullptr;
    }
    std::vector<Hotkey> getHotkeys(const Action& action) const override { return hotkeysOf(action.id()); }
    // The prefix keeps base actions apart from registered ones, so core.select can have one list
    // as a base action and another as a plug-in action.
    std::vector<Hotkey> getHotkeys(BaseAction base) const override {
        return hotkeysOf("base:" + std::string(base.rawValue()));
    }

    std::vector<Hotkey> hotkeysOf(const std::string& key) const {
        const auto it = bindings.find(key);
        return it == bindings.end() ? std::vector<Hotkey>() : it->second;
    }

    std::vector<std::shared_ptr<Action>> registered;
    std::map<std::string, std::vector<Hotkey>> bindings;
};

// GoogleTest builds a new fixture for each test, so changes to the repository or the Lua globals
// don't carry over.
class ActionRepositoryTest : public testing::Test {
protected:
    void SetUp() override {
        // copy must stay first and the list three long: LuaMembers checks both.
        repository->registered = {copy, shadow, unbound};
        // Order counts: the first hotkey is the one getHotkey is expected to give, here F5.
        repository->bindings["core.copy"] = {*Hotkey::parse("f5"), *Hotkey::parse("ctrl+c")};
        repository->bindings["core.select"] = {*Hotkey::parse("ctrl+x")};
        repository->bindings["base:core.select"] = {*Hotkey::parse("insert"), *Hotkey::parse("space")};
        vm->push(std::shared_ptr<ActionRepository>(repository));
        vm->setGlobal("actions");
        vm->push(std::shared_ptr<Action>(copy));
        vm->setGlobal("copy");
    }

    std::shared_ptr<test::TestAction> copy = std::make_shared<test::TestAction>("core.copy", "Copy");
    // A plug-in action registered under a base identifier.
    std::shared_ptr<test::TestAction> shadow = std::make_shared<test::TestAction>("core.select", "Shadow");
    std::shared_ptr<test::TestAction> unbound = std::make_shared<test::TestAction>("core.unbound", "Unbound");
    std::shared_ptr<FakeRepository> repository = std::make_shared<FakeRepository>();
    std::shared_ptr<ostrel::LuaVirtualMachine> vm = vimbra::makeLuaVirtualMachine(true);
};

// FakeRepository defines no getHotkey, so this exercises the inherited one: the first entry of a
// list, nothing for an empty list.
TEST_F(ActionRepositoryTest, FirstHotkeyDefaults) {
    EXPECT_EQ(repository->getHotkey(*copy), Hotkey::parse("f5"));
    EXPECT_FALSE(repository->getHotkey(*unbound));
    EXPECT_EQ(repository->getHotkey(BaseAction::Case::select), Hotkey::parse("insert"));
    EXPECT_FALSE(repository->getHotkey(BaseAction::Case::moveDown));
}

TEST_F(ActionRepositoryTest, LuaMembers) {
    // The twelve results keep the order of the return list, and the checks below index them by it.
    // Lua cuts a call in the middle of the list to one value but keeps all values of the last
    // call, so the count of 12 also shows that the final getHotkey returns an explicit nil.
    const auto outcome = test::runLua(*vm, R"(
        local function descriptions(list)
            local texts = {}
            for i, hotkey in ipairs(list) do texts[i] = hotkey.description end
            return table.concat(texts, " ")
        end
        return #actions.actions, actions.actions[1].id, actions:getById("core.copy").name,
               actions:getById("core.nothing"), descriptions(actions:getHotkeys("core.copy")),
               descriptions(actions:getHotkeys(copy)), actions:getHotkey("core.copy").description,
               descriptions(actions:getHotkeys("core.select")), #actions:getHotkeys("core.unbound"),
               actions:getHotkey("core.unbound"), #actions:getHotkeys("core.nothing"),
               actions:getHotkey("core.move.down")
    )");
    ASSERT_FALSE(outcome.error) << *outcome.error;
    ASSERT_EQ(outcome.values.size(), 12u);
    EXPECT_EQ(outcome.values[0].as<std::int64_t>(), 3);
    EXPECT_EQ(outcome.values[1].as<std::string>(), "core.copy");
    EXPECT_EQ(outcome.values[2].as<std::string>(), "Copy");
    EXPECT_TRUE(outcome.values[3].isNull());
    EXPECT_EQ(outcome.values[4].as<std::string>(), "F5 Ctrl+C");
    EXPECT_EQ(outcome.values[5].as<std::string>(), "F5 Ctrl+C");
    EXPECT_EQ(outcome.values[6].as<std::string>(), "F5");
    // The base action wins over the plug-in action of the same identifier.
    EXPECT_EQ(outcome.values[7].as<std::string>(), "Insert Space");
    // An action without hotkeys gives an empty list from getHotkeys but nil from getHotkey; an
    // unknown id gives an empty list too, not an error.
    EXPECT_EQ(outcome.values[8].as<std::int64_t>(), 0);
    EXPECT_TRUE(outcome.values[9].isNull());
    EXPECT_EQ(outcome.values[10].as<std::int64_t>(), 0);
    EXPECT_TRUE(outcome.values[11].isNull());
}

// The object before the colon isn't counted as an argument: getHotkeys() reports 0 and
// getHotkey('a', 'b') reports 2. Messages are compared whole, so a change in wording fails here.
TEST_F(ActionRepositoryTest, HotkeyArgumentErrors) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"actions:getHotkeys(5)",
         "Unexpected value for parameter #1 'action'. Allowed types: Action, string."},
        {"actions:getHotkey({})",
         "Unexpected value for parameter #1 'action'. Allowed types: Action, string."},
        {"actions:getHotkeys(actions)",
         "Unexpected value for parameter #1 'action'. Allowed types: Action, string."},
        {"actions:getHotkeys()", "Unexpected argument count: 1 expected, got 0"},
        {"actions:getHotkey('a', 'b')", "Unexpected argument count: 1 expected, got 2"},
    };
    for (const auto& [code, message] : cases) {
        const auto outcome = test::runLua(*vm, code);
        ASSERT_TRUE(outcome.error) << code;
        EXPECT_EQ(*outcome.error, message) << code;
    }
}

} // namespace
} // namespace tovra
