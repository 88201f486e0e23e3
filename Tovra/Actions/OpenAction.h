#pragma once

#include "TovraApi/UI/Action.h"

namespace tovra {

// "core.open": opens the row under the cursor. For now it enters folders and goes up from the go-up row
// (selecting the folder it came from); files are left alone.
class OpenAction final : public Action {
public:
    static const std::shared_ptr<OpenAction>& shared();

    std::string id() const override { return "core.open"; }
    std::string name() const override { return "Open"; }
    ActionParameters parameters() const override;
    // A current row, or files given as "src".
    bool isApplicable(const ActionContext& context) const override;
    void apply(const ActionContext& context) const override;
    void setup(QAction&, const ActionContext&) const override {}
};

} // namespace tovra
