#pragma once

#include "TovraApi/UI/Action.h"

namespace tovra {

// "core.ordering.inverse": turns the direction of the active list's ordering around.
class InverseOrderingAction final : public Action {
public:
    static const std::shared_ptr<InverseOrderingAction>& shared();

    std::string id() const override { return "core.ordering.inverse"; }
    std::string name() const override { return "Inverse Ordering"; }
    bool isApplicable(const ActionContext&) const override { return true; }
    void apply(const ActionContext& context) const override;
    void setup(QAction&, const ActionContext&) const override {}
};

// "core.display.hidden": shows or hides hidden files in the active list: "value" when a Boolean (false for
// any other value), else the opposite of now; the pane's status line tells the outcome.
class ToggleShowHiddenFilesAction final : public Action {
public:
    static const std::shared_ptr<ToggleShowHiddenFilesAction>& shared();

    std::string id() const override { return "core.display.hidden"; }
    std::optional<std::string> deprecatedId() const override { return "core.toggle.show.hidden.files"; }
    std::string name() const override { return "Show Hidden Files"; }
    std::string shortName() const override { return "Show Hidden"; }
    ActionParameters parameters() const override;
    bool isApplicable(const ActionContext&) const override { return true; }
    void apply(const ActionContext& context) const override;
    // Checked while the active list shows hidden files.
    void setup(QAction& item, const ActionContext& context) const override;
};

} // namespace tovra
