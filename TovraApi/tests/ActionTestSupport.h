#pragma once

#include "Ostrel/values/LuaValues.h"
#include "TovraApi/UI/Action.h"
#include "TovraApi/UI/ActionContext.h"
#include "TovraApi/UI/MutableListModel.h"
#include "TovraApi/UI/PaneContext.h"
#include "TovraApi/UI/PaneManager.h"
#include "TovraApi/UI/WindowContext.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tovra::test {

// A list model that only has a folder.
class FakeListModel final : public MutableListModel {
public:
    std::optional<FileInfo> folderInfo() const override { return folder; }
    ostrel::LuaMembers luaMembers() const override { return {}; }

    std::optional<FileInfo> folder;
};

class FakePane final : public PaneContext {
public:
    explicit FakePane(std::string id) : m_id(std::move(id)) {}

    std::string id() const override { return m_id; }
    std::shared_ptr<WindowContext> windowContext() const override { return window.lock(); }
    std::shared_ptr<MutableListModel> model() const override { return list; }
    ostrel::LuaMembers luaMembers() const override { return {}; }

    std::weak_ptr<WindowContext> window;
    std::shared_ptr<FakeListModel> list = std::make_shared<FakeListModel>();

private:
    std::string m_id;
};

class FakePaneManager final : public PaneManager {
public:
    std::shared_ptr<PaneContext> activePane() const override { return active; }
    std::shared_ptr<PaneContext> inactivePane() const override { return inactive; }
    ostrel::LuaMembers luaMembers() const override { return {}; }

    std::shared_ptr<PaneContext> active;
    std::shared_ptr<PaneContext> inactive;
};

// A window that runs actions as the application does: an inapplicable action is reported, an applicable one
// applied unless the veto says no.
class FakeWindow final : public WindowContext {
public:
    using WindowContext::run;

    static std::shared_ptr<FakeWindow> make();

    std::shared_ptr<PaneManager> panes() const override { return manager; }
    void run(const std::shared_ptr<Action>& action) override;
    void run(const std::shared_ptr<Action>& action, const ActionContext& context) override;

    std::shared_ptr<FakePaneManager> manager = std::make_shared<FakePaneManager>();
    std::vector<std::string> reports;
    // Counted, not kept: a kept context would hold the window itself.
    int runs = 0;
    bool veto = false;
};

// An action whose applicability is set by the test; it records how it was applied.
class TestAction final : public Action {
public:
    struct Record {
        int applied = 0;
        std::vector<ActionContext> contexts;
    };

    TestAction(std::string id, std::string name, bool applicable = true)
        : m_id(std::move(id)), m_name(std::move(name)), m_applicable(applicable) {}

    std::string id() const override { return m_id; }
    std::string name() const override { return m_name; }
    bool isApplicable(const ActionContext&) const override { return m_applicable; }
    void apply(const ActionContext& context) const override {
        ++record->applied;
        record->contexts.push_back(context);
    }

    std::shared_ptr<Record> record = std::make_shared<Record>();

private:
    std::string m_id;
    std::string m_name;
    bool m_applicable;
};

// A window with two panes, "left" active and "right" inactive.
struct TwoPaneWindow {
    TwoPaneWindow();
    ActionContext context(ActionArgs::Map args = {}) const {
        return ActionContext(window, left, right, args);
    }

    std::shared_ptr<FakeWindow> window;
    std::shared_ptr<FakePane> left;
    std::shared_ptr<FakePane> right;
};

// Runs code in a protected call; the error message (without traceback) or nothing, and the results.
struct LuaOutcome {
    std::vector<ostrel::AnyLuaValue> values;
    std::optional<std::string> error;
};
LuaOutcome runLua(ostrel::LuaVirtualMachine& vm, const std::string& code);

} // namespace tovra::test
