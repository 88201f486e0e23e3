#include "TovraApi/UI/ActionRepository.h"

#include "TovraApi/UI/BaseAction.h"
#include "TovraApi/tests/ActionTestSupport.h"
#include "Vimbra/LuaVirtualMachineFactory.h"

#include <gtest/gtest.h>
#include <map>

namespace tovra {
namespace {

TEST(BaseActionTest, CasesInOrderWithIdentifiersAndNames) {
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"core.move.down", "Move down"},
        {"core.select", "Invert Selection for Current Item"},
        {"core.select.move.down", "Select and Move Down"},
        {"core.move.up", "Move Up"},
        {"core.select.move.up", "Select and Move Up"},
        {"core.move.left", "Move Left"},
        {"core.select.move.left", "Select and Move Left"},
        {"core.move.right", "Move Right"},
        {"core.select.move.right", "Select and Move Right"},
        {"core.select.all.before", "Select Items Before"},
        {"core.select.all.after", "Select Items After"},
        {"core.change.current.pane", "Change current pane"},
        {"core.move.home", "Move to First Item"},
        {"core.select.move.home", "Select and Move to First Item"},
        {"core.move.end", "End"},
        {"core.select.move.end", "Select and Move to Last Item"},
        {"core.move.page.up", "Page Up"},
        {"core.select.move.page.up", "Select and Page Up"},
        {"core.move.page.down", "Page Down"},
        {"core.select.move.page.down", "Select and Page Down"},
        {"core.move.half.page.up", "Half Page Up"},
        {"core.select.move.half.page.up", "Select and Half Page Up"},
        {"core.move.half.page.down", "Half Page Down"},
        {"core.select.move.half.page.down", "Select and Half Page Down"},
    };
    const auto& values = BaseAction::values();
    ASSERT_EQ(values.size(), expected.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        EXPECT_EQ(values[i].rawValue(), expected[i].first) << i;
        EXPECT_EQ(values[i].name(), expected[i].second) << i;
        EXPECT_EQ(BaseAction::fromRawValue(expected[i].first), values[i]);
        EXPECT_EQ(values[i].displayInActionsPanel(), expected[i].first == "core.select") << i;
    }
    EXPECT_EQ(values[0], BaseAction::Case::moveDown);
    EXPECT_EQ(values[23], BaseAction::Case::selectAndHalfPageDown);
    EXPECT_FALSE(BaseAction::fromRawValue("Core.Move.Down"));
    EXPECT_FALSE(BaseAction::fromRawValue("core.move.down "));
    EXPECT_EQ(std::hash<BaseAction>{}(BaseAction::Case::select),
              std::hash<std::string_view>{}("core.select"));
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

class ActionRepositoryTest : public testing::Test {
protected:
    void SetUp() override {
        repository->registered = {copy, shadow, unbound};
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

TEST_F(ActionRepositoryTest, FirstHotkeyDefaults) {
    EXPECT_EQ(repository->getHotkey(*copy), Hotkey::parse("f5"));
    EXPECT_FALSE(repository->getHotkey(*unbound));
    EXPECT_EQ(repository->getHotkey(BaseAction::Case::select), Hotkey::parse("insert"));
    EXPECT_FALSE(repository->getHotkey(BaseAction::Case::moveDown));
}

TEST_F(ActionRepositoryTest, LuaMembers) {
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
    EXPECT_EQ(outcome.values[8].as<std::int64_t>(), 0);
    EXPECT_TRUE(outcome.values[9].isNull());
    EXPECT_EQ(outcome.values[10].as<std::int64_t>(), 0);
    EXPECT_TRUE(outcome.values[11].isNull());
}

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
