#include "Tovra/Actions/CoreActionProvider.h"

#include "Tovra/Actions/OpenAction.h"
#include "Tovra/Actions/OpenTerminalHereAction.h"

namespace tovra {

CoreActionProvider::CoreActionProvider()
    : m_actions{OpenAction::shared(), std::make_shared<OpenTerminalHereAction>()} {}

} // namespace tovra
