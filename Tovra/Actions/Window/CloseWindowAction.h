#pragma once

#include "TovraApi/UI/TerminalAction.h"

#include <optional>
#include <string>

namespace tovra {

// "core.window.close": closes the context's window as its close button does (the window asks its own
// questions and saves its own state), once the event that ran the action has been handled.
class CloseWindowAction final : public TerminalAction {
public:
    std::string id() const override { return "core.window.close"; }
    std::optional<std::string> deprecatedId() const override { return "core.close.window"; }
    std::string name() const override { return "Close Window"; }
    bool isApplicable(const ActionContext&) const override { return true; }
    void apply(const ActionContext& context) const override;
};

} // namespace tovra
