#pragma once

#include "TovraApi/UI/TerminalAction.h"

namespace tovra {

namespace Internal {

// Clears the active pane's embedded terminal; a pane without one is left alone, without a report.
// Applicable everywhere, also from inside the terminal.
class ClearTerminalAction : public TerminalAction {
public:
    std::string menuName() const override { return name(); }
    bool isApplicable(const ActionContext&) const override { return true; }
    void apply(const ActionContext& context) const override;
    void setup(QAction&, const ActionContext&) const override {}

protected:
    explicit ClearTerminalAction(bool scrollBackOnly) : m_scrollBackOnly(scrollBackOnly) {}

private:
    bool m_scrollBackOnly;
};

} // namespace Internal

// "core.terminal.clear.buffer": the terminal's screen and scrollback.
class ClearTerminalBufferAction final : public Internal::ClearTerminalAction {
public:
    ClearTerminalBufferAction() : ClearTerminalAction(false) {}
    std::string id() const override { return "core.terminal.clear.buffer"; }
    std::optional<std::string> deprecatedId() const override { return "core.clear.terminal.buffer"; }
    std::string name() const override { return "Clear Terminal Buffer"; }
    std::string shortName() const override { return "Clear Buffer"; }
};

// "core.terminal.clear.scroll": the terminal's scrollback only.
class ClearTerminalScrollBufferAction final : public Internal::ClearTerminalAction {
public:
    ClearTerminalScrollBufferAction() : ClearTerminalAction(true) {}
    std::string id() const override { return "core.terminal.clear.scroll"; }
    std::optional<std::string> deprecatedId() const override { return "core.clear.terminal.scroll.buffer"; }
    std::string name() const override { return "Clear Terminal Scroll buffer"; }
    std::string shortName() const override { return "Clear Scroll Buffer"; }
};

} // namespace tovra
