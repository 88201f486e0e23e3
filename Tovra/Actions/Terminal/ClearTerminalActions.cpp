/*
 * One apply serves both clear actions: the flag from their constructors picks the scrollback or
 * the whole buffer, once the active pane proves to be a PaneController with a terminal.
 */
#include "Tovra/Actions/Terminal/ClearTerminalActions.h"

#include "Tovra/Panes/PaneController.h"
#include "TovraApi/UI/ActionContext.h"
#include "TovraApi/UI/PaneTerminal.h"

namespace tovra {

void Internal::ClearTerminalAction::apply(const ActionContext& context) const {
    const auto pane = std::dynamic_pointer_cast<PaneController>(context.activePane);
    const auto terminal = pane ? pane->paneTerminal() : nullptr;
    if (!terminal)
        return;
    if (m_scrollBackOnly)
        terminal->clearScrollBuffer();
    else
        terminal->clearBuffer();
}

} // namespace tovra
