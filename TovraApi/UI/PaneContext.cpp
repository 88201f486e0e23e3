#include "TovraApi/UI/PaneContext.h"

#include "Ostrel/members/LuaMembersBuilder.h"
#include "Ostrel/values/LuaValues.h"
#include "TovraApi/UI/MutableListModel.h"
#include "TovraApi/UI/PaneView.h"
#include "TovraApi/UI/TabManager.h"
#include "TovraApi/UI/WindowContext.h"

namespace tovra {

std::int64_t PaneContext::tabIndex() const {
    return windowContext()->tabs()->getIndex(*this);
}

void PaneContext::activateTab() {
    windowContext()->tabs()->activate(shared_from_this());
}

ostrel::LuaMembers PaneContext::luaMembers() const {
    static const ostrel::LuaMembers members = [] {
        ostrel::LuaMembersBuilder<PaneContext> builder;
        builder.addProperty("id", [](const PaneContext& pane) { return pane.id(); });
        builder.addProperty("windowContext", [](const PaneContext& pane) { return pane.windowContext(); });
        builder.addProperty("model", [](const PaneContext& pane) { return pane.model(); });
        builder.addProperty("view", [](const PaneContext& pane) { return pane.view(); });
        builder.addProperty("tabIndex", [](const PaneContext& pane) { return pane.tabIndex(); });
        builder.addFunction("activateTab", false, {}, [](PaneContext& pane) { pane.activateTab(); });
        return builder.build();
    }();
    return members;
}

} // namespace tovra
