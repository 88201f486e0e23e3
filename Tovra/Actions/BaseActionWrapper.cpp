/*
 * Forwards the wrapped command to the active pane's view through a dynamic cast, whose null result
 * covers both a missing view and one without the interface.
 */
#include "Tovra/Actions/BaseActionWrapper.h"

#include "TovraApi/UI/ActionContext.h"
#include "TovraApi/UI/PaneContext.h"
#include "TovraApi/UI/PaneView.h"

namespace tovra {

void BaseActionWrapper::apply(const ActionContext& context) const {
    if (!context.activePane)
        return;
    const auto view = context.activePane->view();
    if (auto* performer = dynamic_cast<BaseActionPerformer*>(view.get()))
        performer->performBaseAction(m_base);
}

} // namespace tovra
