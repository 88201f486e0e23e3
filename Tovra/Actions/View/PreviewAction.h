#pragma once

#include "TovraApi/UI/Action.h"

namespace tovra {

// "core.preview": shows the shared preview window for the active list, or hides it when shown. Applicable
// when the row under the cursor (the go-up row: the folder) is on a local file system.
class PreviewAction final : public Action {
public:
    static const std::shared_ptr<PreviewAction>& shared();

    std::string id() const override { return "core.preview"; }
    std::string name() const override { return "Preview"; }
    bool isApplicable(const ActionContext& context) const override;
    void apply(const ActionContext& context) const override;
    void setup(QAction&, const ActionContext&) const override {}
};

} // namespace tovra
