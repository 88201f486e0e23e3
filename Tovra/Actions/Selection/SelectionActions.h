#pragma once

#include "TovraApi/UI/Action.h"

namespace tovra {

// "core.select.all": selects every row of the active pane's list; applicable to a list with rows.
class SelectAllAction final : public Action {
public:
    static const std::shared_ptr<SelectAllAction>& shared();

    std::string id() const override { return "core.select.all"; }
    std::string name() const override { return "Select All"; }
    bool isApplicable(const ActionContext& context) const override;
    void apply(const ActionContext& context) const override;
    void setup(QAction&, const ActionContext&) const override {}
};

// "core.select.none": clears the selection; applicable while something is selected.
class SelectNoneAction final : public Action {
public:
    static const std::shared_ptr<SelectNoneAction>& shared();

    std::string id() const override { return "core.select.none"; }
    std::optional<std::string> deprecatedId() const override { return "core.deselect.all"; }
    std::string name() const override { return "Select None"; }
    bool isApplicable(const ActionContext& context) const override;
    void apply(const ActionContext& context) const override;
    void setup(QAction&, const ActionContext&) const override {}
};

// "core.selection.invert": selects the unselected rows and deselects the others.
class InvertSelectionAction final : public Action {
public:
    static const std::shared_ptr<InvertSelectionAction>& shared();

    std::string id() const override { return "core.selection.invert"; }
    std::optional<std::string> deprecatedId() const override { return "core.invert.selection"; }
    std::string name() const override { return "Invert Selection"; }
    std::string shortName() const override { return "Invert"; }
    bool isApplicable(const ActionContext& context) const override;
    void apply(const ActionContext& context) const override;
    void setup(QAction&, const ActionContext&) const override {}
};

} // namespace tovra
