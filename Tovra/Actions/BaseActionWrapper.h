#pragma once

#include "Tovra/Panes/BaseActionPerformer.h"
#include "TovraApi/UI/Action.h"
#include "TovraApi/UI/BaseAction.h"

namespace tovra {

// One primitive list command as an action: always applicable, performed by the active pane's view when
// that view is a BaseActionPerformer (nothing happens otherwise). Only "core.select" is in the actions
// panel.
class BaseActionWrapper final : public Action {
public:
    explicit BaseActionWrapper(BaseAction base) : m_base(base) {}

    BaseAction base() const { return m_base; }

    std::string id() const override { return std::string(m_base.rawValue()); }
    std::string name() const override { return std::string(m_base.name()); }
    bool displayInActionsPanel() const override { return m_base.displayInActionsPanel(); }
    bool isApplicable(const ActionContext&) const override { return true; }
    void apply(const ActionContext& context) const override;
    void setup(QAction&, const ActionContext&) const override {}

private:
    BaseAction m_base;
};

} // namespace tovra
