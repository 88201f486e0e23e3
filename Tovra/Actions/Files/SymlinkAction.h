#pragma once

#include "Tovra/Actions/FileActionEnvironment.h"
#include "TovraApi/UI/Action.h"

namespace tovra {

// "core.symlink": makes in a folder (the "target" argument, else asked with the inactive pane's folder as
// default) one relative symbolic link per source ("src", else the active files), named like it. The panes
// on that folder reload afterwards. Needs an inactive pane.
class SymlinkAction final : public Action {
public:
    explicit SymlinkAction(FileActionEnvironment environment) : m_environment(std::move(environment)) {}
    static const std::shared_ptr<SymlinkAction>& shared();

    std::string id() const override { return "core.symlink"; }
    std::optional<std::string> deprecatedId() const override { return "core.create.symlink"; }
    std::string name() const override { return "Create Symbolic Link"; }
    std::string menuName() const override { return "Create Symbolic Link…"; }
    std::string shortName() const override { return "Symlink"; }
    ActionParameters parameters() const override;
    bool isApplicable(const ActionContext& context) const override;
    void apply(const ActionContext& context) const override;
    void setup(QAction&, const ActionContext&) const override {}

private:
    FileActionEnvironment m_environment;
};

} // namespace tovra
