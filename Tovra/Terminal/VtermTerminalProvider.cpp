/*
 * Builds pane terminals from the user's shell, its environment and the provider's dependencies,
 * and turns a failed start into a null result. The action repository and the colours are passed on
 * as functions, not values, so a terminal asks for them when it needs them and follows later
 * changes. The default provider answers both from the global context.
 */
#include "Tovra/Terminal/VtermTerminalProvider.h"

#include "Platform/Log/Log.h"
#include "Platform/Pty/Pty.h"
#include "TovraApi/Configuration/Configuration.h"
#include "TovraApi/FileModel/LocalFileSystem.h"
#include "TovraApi/FileModel/Path.h"
#include "TovraApi/Plugins/FrameworkGlobals.h"
#include "TovraApi/Plugins/GlobalContext.h"
#include "TovraApi/Theme/Theme.h"
#include "TovraApi/UI/ActionRepository.h"
#include "TovraApi/UI/Hotkey.h"
#include "TovraApi/UI/KeyPress.h"
#include "TovraApi/UI/TerminalAction.h"

#include <QKeyEvent>
#include <system_error>

namespace tovra {

VtermTerminalProvider::VtermTerminalProvider(Dependencies dependencies)
    : m_dependencies(std::move(dependencies)) {}

std::shared_ptr<VtermTerminalProvider> VtermTerminalProvider::makeDefault() {
    Dependencies dependencies;
    dependencies.localFileSystem = localFileSystem();
    dependencies.actions = [] { return globalContext()->actionRepository(); };
    dependencies.colors = []() -> std::optional<TerminalColors> {
        const auto configuration = globalContext()->configuration();
        if (!configuration)
            return std::nullopt;
        const Theme& theme = configuration->theme();
        return TerminalColors{theme.base().text, theme.base().background, theme.terminal().caretBackground,
                              theme.terminal().caretText};
    };
    return std::make_shared<VtermTerminalProvider>(std::move(dependencies));
}

bool VtermTerminalProvider::isTerminalHotkey(const ActionRepository& actions, const QKeyEvent& event) {
    const auto hotkey = Hotkey::fromKeyPress(KeyPress::from(event));
    if (!hotkey)
        return false;
    // The cast gives null both for a missing action and for one that is not a TerminalAction, so
    // in either case the key goes on to the shell.
    return std::dynamic_pointer_cast<TerminalAction>(actions.action(*hotkey)) != nullptr;
}

std::shared_ptr<PaneTerminal> VtermTerminalProvider::makeTerminal(const std::shared_ptr<PaneContext>&,
                                                                  const Path& folder) {
    VtermPaneTerminal::Options options;
    options.shell = platform::userShell();
    options.environment = platform::terminalEnvironment();
    options.folder = folder.rawValue();
    options.homeFolder = platform::userHomeFolder();
    options.localFileSystem = m_dependencies.localFileSystem;
    options.colors = m_dependencies.colors;
    // Without this function isTerminalHotkey stays empty, and the terminal then treats no key as a
    // hotkey.
    if (m_dependencies.actions) {
        // Captures a copy of the function instead of this, so the terminal may outlive the
        // provider.
        options.isTerminalHotkey = [actions = m_dependencies.actions](const QKeyEvent& event) {
            const auto repository = actions();
            return repository && isTerminalHotkey(*repository, event);
        };
    }
    // The constructor starts the shell, so a failure surfaces here; exceptions of other types pass
    // through to the caller.
    try {
        return std::make_shared<VtermPaneTerminal>(std::move(options));
    } catch (const std::system_error& error) {
        platform::logWarning(std::string("Cannot start a terminal: ") + error.what());
        return nullptr;
    }
}

} // namespace tovra
