#pragma once

#include "TovraApi/UI/Action.h"

#include <memory>

namespace tovra {

// "core.open.folder.tab": opens the folder under the cursor (the go-up row: the parent), or "src", in a
// new tab after the active pane's; a full side says "Tab limit exceeded.".
class OpenFolderInNewTabAction final : public Action {
public:
    static const std::shared_ptr<OpenFolderInNewTabAction>& shared();

    std::string id() const override { return "core.open.folder.tab"; }
    std::optional<std::string> deprecatedId() const override { return "core.open.directory.in.new.tab"; }
    std::string name() const override { return "Open in New Tab"; }
    ActionParameters parameters() const override;
    bool isApplicable(const ActionContext& context) const override;
    void apply(const ActionContext& context) const override;
    void setup(QAction&, const ActionContext&) const override {}
};

} // namespace tovra
