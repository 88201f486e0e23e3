#pragma once

#include "TovraApi/Core/Extension.h"

namespace tovra {

class ActionContext;

// Extension point: hears about the changes of every pane's list. The context's window is the pane's
// window, its active pane the pane whose list changed, no inactive pane and empty arguments. Called on
// the main thread, in registration order; a handler must not throw.
class ListModelHandler : public Extension {
public:
    ExtensionType extensionType() const final { return extensionTypeOf<ListModelHandler>(); }

    // The list now shows another folder.
    virtual void locationChanged(const ActionContext& context) = 0;
    // The list's rows were recalculated.
    virtual void modelRefreshed(const ActionContext& context) = 0;
    // The cursor, selection or quick-select state changed.
    virtual void stateUpdated(const ActionContext& context) = 0;
};

} // namespace tovra
