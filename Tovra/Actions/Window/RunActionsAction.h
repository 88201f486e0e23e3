#pragma once

#include "TovraApi/UI/Action.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace tovra {

class ActionRepository;

// "core.run.actions": runs the actions listed in the argument "actions", in order, each through the window's
// run (which reports a step that cannot run and goes on). "actions" is an object as key bindings pass it:
// {identifier, arguments or null} pairs; a step's non-null arguments go to its action alone. Every step is
// looked up before the first runs; unknown identifiers are skipped, and any other form runs nothing. A step
// that closes the window (the last tab closed) ends the run.
class RunActionsAction final : public Action {
public:
    using Repository = std::function<std::shared_ptr<ActionRepository>()>;

    // The global context's repository.
    RunActionsAction();
    explicit RunActionsAction(Repository repository) : m_repository(std::move(repository)) {}

    std::string id() const override { return "core.run.actions"; }
    std::string name() const override { return "Run Actions"; }
    bool displayInActionsPanel() const override { return false; }
    ActionParameters parameters() const override;
    bool isApplicable(const ActionContext& context) const override;
    void apply(const ActionContext& context) const override;

private:
    Repository m_repository;
};

} // namespace tovra
