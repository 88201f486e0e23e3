#pragma once

#include "TovraApi/UI/Action.h"

#include <optional>
#include <string>

namespace tovra {

// "core.go.up": the parent folder with the cursor on the folder left; at the root of a file system opened
// from a file, that file's folder with the cursor on the file.
class GoUpAction final : public Action {
public:
    std::string id() const override { return "core.go.up"; }
    std::string name() const override { return "Go Up"; }
    bool isApplicable(const ActionContext& context) const override;
    void apply(const ActionContext& context) const override;
};

// "core.back" and "core.forward": the active pane's history (a PaneWithHistory) one step back or forward.
class BackAction final : public Action {
public:
    std::string id() const override { return "core.back"; }
    std::string name() const override { return "Back"; }
    bool isApplicable(const ActionContext&) const override { return true; }
    void apply(const ActionContext& context) const override;
};

class ForwardAction final : public Action {
public:
    std::string id() const override { return "core.forward"; }
    std::string name() const override { return "Forward"; }
    bool isApplicable(const ActionContext&) const override { return true; }
    void apply(const ActionContext& context) const override;
};

} // namespace tovra
