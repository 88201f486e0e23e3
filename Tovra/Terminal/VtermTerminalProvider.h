#pragma once

#include "Tovra/Terminal/VtermPaneTerminal.h"
#include "TovraApi/Core/CoreComponent.h"
#include "TovraApi/UI/PaneTerminalProvider.h"

#include <functional>
#include <memory>

namespace tovra {

class ActionRepository;

// The application's own terminal provider: panes get a VtermPaneTerminal running the user's shell.
// The application registers it among its built-in components.
class VtermTerminalProvider final : public PaneTerminalProvider, public CoreComponent {
public:
    struct Dependencies {
        std::shared_ptr<FileSystem> localFileSystem;
        // Asked at each key press; null or an empty answer means no hotkey reaches the pane.
        std::function<std::shared_ptr<ActionRepository>()> actions;
        std::function<std::optional<TerminalColors>()> colors;
    };

    explicit VtermTerminalProvider(Dependencies dependencies);
    // Over the framework's globals: the local file system, the action repository and the current theme.
    static std::shared_ptr<VtermTerminalProvider> makeDefault();

    // A terminal in folder (the home folder when the shell cannot change there); null, with a log line,
    // when no shell can be started.
    std::shared_ptr<PaneTerminal> makeTerminal(const std::shared_ptr<PaneContext>& pane,
                                               const Path& folder) override;

    // Whether the repository binds the key to an action that also works in a terminal.
    static bool isTerminalHotkey(const ActionRepository& actions, const QKeyEvent& event);

private:
    Dependencies m_dependencies;
};

} // namespace tovra
