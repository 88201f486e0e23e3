/*
 * Finds and activates a pane's tab through the pane's window, and offers the pane to Lua. The path
 * runs from the pane to its window and on to that window's tabs, and is walked anew on each call,
 * because the window can close while the pane is still held. C++ callers get an absent value or
 * false when that path ends; scripts get an error from "activateTab".
 */
#include "TovraApi/UI/PaneContext.h"

#include "Ostrel/members/LuaMembersBuilder.h"
#include "Ostrel/values/LuaValues.h"
#include "TovraApi/UI/MutableListModel.h"
#include "TovraApi/UI/PaneView.h"
#include "TovraApi/UI/TabManager.h"
#include "TovraApi/UI/WindowContext.h"

namespace tovra {

namespace {

// The tabs of the pane's window; null once the window has closed.
std::shared_ptr<TabManager> tabsOf(const PaneContext& pane) {
    // Held in a local so that the null test and the call use the same window.
    const auto window = pane.windowContext();
    return window ? window->tabs() : nullptr;
}

} // namespace

std::optional<std::int64_t> PaneContext::tabIndex() const {
    if (const auto tabs = tabsOf(*this))
        return tabs->getIndex(*this);
    return std::nullopt;
}

bool PaneContext::activateTab() {
    const auto tabs = tabsOf(*this);
    if (!tabs || tabs->getIndex(*this) < 0)
        return false;
    tabs->activate(shared_from_this());
    return true;
}

ostrel::LuaMembers PaneContext::luaMembers() const {
    // Built once, on the first call, and shared by all panes, so the callbacks take the pane as a
    // parameter and capture none.
    static const ostrel::LuaMembers members = [] {
        ostrel::LuaMembersBuilder<PaneContext> builder;
        builder.addProperty("id", [](const PaneContext& pane) { return pane.id(); });
        builder.addFunction("__tostring", false, std::nullopt,
                            [](const PaneContext& pane) { return "PaneContext(" + pane.id() + ")"; });
        builder.addProperty("windowContext", [](const PaneContext& pane) { return pane.windowContext(); });
        builder.addProperty("model", [](const PaneContext& pane) { return pane.model(); });
        builder.addProperty("view", [](const PaneContext& pane) { return pane.view(); });
        builder.addProperty("tabIndex", [](const PaneContext& pane) { return pane.tabIndex(); });
        builder.addRawFunction("activateTab", false,
                               [](const std::shared_ptr<PaneContext>& pane, ostrel::LuaVirtualMachine& vm) {
                                   vm.checkArgumentCount(true, 0);
                                   const auto tabs = tabsOf(*pane);
                                   // The next step dereferences tabs, so this relies on raiseError
                                   // not returning.
                                   if (!tabs)
                                       vm.raiseError(ostrel::AnyLuaValue(std::string(kPaneWindowClosed)));
                                   // Raises for a closed tab, where activateTab alone would just
                                   // answer false.
                                   tabs->requireTab(vm, *pane);
                                   pane->activateTab();
                                   return std::int32_t{0};
                               });
        return builder.build();
    }();
    return members;
}

} // namespace tovra
