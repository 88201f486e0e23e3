#include "Tovra/Actions/CoreActionProvider.h"

#include "Tovra/Actions/ClearTerminalActions.h"
#include "Tovra/Actions/EditAction.h"
#include "Tovra/Actions/EjectActions.h"
#include "Tovra/Actions/NavigateToOriginalFileActions.h"
#include "Tovra/Actions/OpenAction.h"
#include "Tovra/Actions/OpenFolderAction.h"
#include "Tovra/Actions/OpenFolderInNewTabAction.h"
#include "Tovra/Actions/OpenTerminalHereAction.h"
#include "Tovra/Actions/RevealActions.h"
#include "Tovra/Actions/WindowNavigationActions.h"
#include "Tovra/Terminal/TerminalActions.h"

namespace tovra {

CoreActionProvider::CoreActionProvider(std::vector<std::shared_ptr<Action>> menuActions)
    : m_actions{OpenAction::shared(),
                std::make_shared<OpenTerminalHereAction>(),
                std::make_shared<ClearTerminalBufferAction>(),
                std::make_shared<ClearTerminalScrollBufferAction>(),
                std::make_shared<ToggleTerminalAction>(),
                std::make_shared<ActivateTerminalAction>(),
                UnmountAction::shared(),
                EjectAction::shared(),
                OpenFolderAction::shared(),
                EditAction::shared(),
                OpenFolderInNewTabAction::shared(),
                NavigateToOriginalFileAction::shared(),
                NavigateToOriginalFileInNewTabAction::shared(),
                RevealInFinderAction::shared(),
                OpenGetInfoAction::shared(),
                EditFolderAction::shared()} {
    const auto windowNavigation = makeWindowNavigationActions();
    m_actions.insert(m_actions.end(), windowNavigation.begin(), windowNavigation.end());
    m_actions.insert(m_actions.end(), std::make_move_iterator(menuActions.begin()),
                     std::make_move_iterator(menuActions.end()));
}

} // namespace tovra
