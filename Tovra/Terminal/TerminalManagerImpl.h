#pragma once

#include "Tovra/Panes/TerminalManager.h"
#include "Tovra/Terminal/TerminalArea.h"

#include <memory>

namespace tovra {

class PaneManager;

// The terminal area of one main window. Its height is remembered in the persisted state as
// "core.terminalHeight": written when a shown terminal is hidden, read when a terminal is shown into the
// empty area (162 px by default when the splitter is at least 400 px high, else 100). A terminal view is
// at least 100 px high.
class TerminalManagerImpl final : public TerminalManager {
public:
    static constexpr int minimumHeight = 100;
    static constexpr int defaultHeight = 162;
    static constexpr int tallSplitView = 400;

    TerminalManagerImpl(std::shared_ptr<PaneManager> panes, std::shared_ptr<TerminalArea> area);

    void hideTerminal(bool focusList) override;
    void showTerminal(const std::shared_ptr<PaneTerminal>& terminal) override;

private:
    std::shared_ptr<PaneManager> m_panes;
    std::shared_ptr<TerminalArea> m_area;
};

} // namespace tovra
