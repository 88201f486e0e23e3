/*
 * Adds shorter ways to open tabs and offers the tabs of a window to Lua. The short open calls fill
 * in flags and end in the six-argument open. Script calls check the argument count, convert the
 * arguments in order and then act, and a pane argument must have a tab here. Raw functions return
 * the number of results they pushed.
 */
#include "TovraApi/UI/TabManager.h"

#include "Ostrel/members/LuaMembersBuilder.h"
#include "Ostrel/values/LuaValues.h"
#include "TovraApi/Core/LuaArgumentChecks.h"
#include "TovraApi/FileModel/File.h"
#include "TovraApi/FileModel/ResolvedFilePointer.h"
#include "TovraApi/UI/PaneContext.h"

#include <string>

namespace tovra {

using ostrel::AnyLuaValue;
using ostrel::LuaMembers;
using ostrel::LuaMembersBuilder;
using ostrel::LuaVirtualMachine;

// Sets all three flags, so the new tab becomes current and its pane active. The origin moves ahead
// of the name: open(ptr, name, pane) ends as open(ptr, pane, name, true, true, true).
std::shared_ptr<PaneContext> TabManager::open(const std::shared_ptr<FilePointer>& ptr,
                                              const std::optional<std::string>& nameToSelect,
                                              const std::shared_ptr<PaneContext>& origin) {
    return open(ptr, origin, nameToSelect, true, true, true);
}

// Leaves the last two flags to the caller; false for both opens a tab without making it current or
// active. The first flag stays true, as in the overload above.
std::shared_ptr<PaneContext> TabManager::open(const std::shared_ptr<FilePointer>& ptr,
                                              const std::optional<std::string>& nameToSelect,
                                              bool makeCurrent, bool makeActive,
                                              const std::shared_ptr<PaneContext>& origin) {
    return open(ptr, origin, nameToSelect, true, makeCurrent, makeActive);
}

// Wraps the folder in a pointer that is already resolved and goes on to the overload that sets all
// flags.
std::shared_ptr<PaneContext> TabManager::open(const File& folder,
                                              const std::optional<std::string>& nameToSelect,
                                              const std::shared_ptr<PaneContext>& origin) {
    return open(std::make_shared<ResolvedFilePointer>(folder), nameToSelect, origin);
}

std::shared_ptr<PaneContext> TabManager::getActiveTab(TabPosition position) const {
    // A negative index means no active tab. It must be caught here, because getTab is also given
    // negative indexes as valid ones by scripts.
    const std::int64_t index = getActiveTabIndex(position);
    return index < 0 ? nullptr : getTab(position, index);
}

// Returns only when the pane has a tab here. Otherwise the pane's window picks the message: a pane
// that still has one gets kPaneNotInWindow, one without gets kPaneWindowClosed.
void TabManager::requireTab(LuaVirtualMachine& vm, const PaneContext& pane) const {
    if (getIndex(pane) >= 0)
        return;
    vm.raiseError(AnyLuaValue(std::string(pane.windowContext() ? kPaneNotInWindow : kPaneWindowClosed)));
}

namespace {

// Method arguments: argument n (1-based, the receiver not counted) lies in slot n + 1.
constexpr std::int32_t slot(std::int32_t argument) {
    return argument + 1;
}

// Takes the argument number, not the slot, since the error names the argument. No return follows
// the raise, so the function relies on it not coming back.
TabPosition positionArgument(LuaVirtualMachine& vm, std::int32_t argument) {
    if (const auto position = tabPositionFromLua(vm, slot(argument)))
        return *position;
    LuaArgumentChecks::unexpectedArgumentValueValues(vm, argument, "position", {"left", "right"});
}

// The pane argument, which must have a tab here.
std::shared_ptr<PaneContext> paneArgument(const TabManager& tabs, LuaVirtualMachine& vm,
                                          std::int32_t argument) {
    auto pane = LuaArgumentChecks::getWrappedValueCheck<PaneContext>(vm, slot(argument));
    tabs.requireTab(vm, *pane);
    return pane;
}

std::int32_t getTabFromLua(const std::shared_ptr<TabManager>& tabs, LuaVirtualMachine& vm) {
    vm.checkArgumentCount(true, 2);
    const TabPosition position = positionArgument(vm, 1);
    // Only an integer passes; a text such as "1" raises the type error.
    const auto index = vm.getType(slot(2)) == ostrel::LuaType::Int ? vm.getInt(slot(2)) : std::nullopt;
    if (!index)
        vm.unexpectedType(slot(2), ostrel::LuaType::Int);
    // A script may pass any number; only an existing tab reaches the window.
    const std::int64_t count = tabs->getCount(position);
    // With three tabs, -3 to 2 pass, and 3 and -4 raise. With no tabs every index raises.
    if (*index >= count || *index < -count) {
        vm.raiseError(AnyLuaValue("Tab index " + std::to_string(*index) + " is out of range: the " +
                                  std::string(rawText(position)) + " side has " + std::to_string(count) +
                                  (count == 1 ? " tab" : " tabs")));
    }
    vm.pushUserValue(tabs->getTab(position, *index));
    return 1;
}

std::int32_t openFromLua(const std::shared_ptr<TabManager>& tabs, LuaVirtualMachine& vm) {
    // The count is exact, so a script with no name to select must pass nil as the second argument.
    vm.checkArgumentCount(true, 3);
    const auto folder = LuaArgumentChecks::getWrappedValueCheck<File>(vm, slot(1));
    std::optional<std::string> nameToSelect;
    // nil leaves the name absent; any other value must be a string.
    if (vm.getType(slot(2)) != ostrel::LuaType::Null) {
        nameToSelect = vm.getType(slot(2)) == ostrel::LuaType::String ? vm.getString(slot(2)) : std::nullopt;
        if (!nameToSelect)
            vm.unexpectedType(slot(2), ostrel::LuaType::String);
    }
    // Checked before the open call, so an origin whose tab has closed raises and no tab is opened.
    const auto origin = paneArgument(*tabs, vm, 3);
    vm.pushUserValue(tabs->open(*folder, nameToSelect, origin));
    return 1;
}

} // namespace

LuaMembers TabManager::luaMembers() const {
    // Built once and shared by all managers; each callback gets its manager as a parameter.
    static const LuaMembers members = [] {
        LuaMembersBuilder<TabManager> builder;
        builder.addRawFunction("getCount", false, [](const TabManager& tabs, LuaVirtualMachine& vm) {
            vm.checkArgumentCount(true, 1);
            vm.pushInt(tabs.getCount(positionArgument(vm, 1)));
            return 1;
        });
        builder.addRawFunction("getTab", false, &getTabFromLua);
        builder.addRawFunction("getActiveTabIndex", false, [](const TabManager& tabs, LuaVirtualMachine& vm) {
            vm.checkArgumentCount(true, 1);
            // Pushed as it is, so a script sees a negative number for a side without an active
            // tab.
            vm.pushInt(tabs.getActiveTabIndex(positionArgument(vm, 1)));
            return 1;
        });
        builder.addRawFunction("open", false, &openFromLua);
        builder.addRawFunction("close", false,
                               [](const std::shared_ptr<TabManager>& tabs, LuaVirtualMachine& vm) {
                                   vm.checkArgumentCount(true, 1);
                                   // A pane whose tab is already gone raises, so a script that
                                   // closes the same pane twice gets an error the second time.
                                   tabs->close(paneArgument(*tabs, vm, 1));
                                   return 0;
                               });
        builder.addRawFunction("activate", false,
                               [](const std::shared_ptr<TabManager>& tabs, LuaVirtualMachine& vm) {
                                   vm.checkArgumentCount(true, 1);
                                   tabs->activate(paneArgument(*tabs, vm, 1));
                                   return 0;
                               });
        builder.addRawFunction("getPosition", false, [](const TabManager& tabs, LuaVirtualMachine& vm) {
            vm.checkArgumentCount(true, 1);
            pushTabPosition(vm, tabs.getPosition(*paneArgument(tabs, vm, 1)));
            return 1;
        });
        builder.addRawFunction("getIndex", false, [](const TabManager& tabs, LuaVirtualMachine& vm) {
            vm.checkArgumentCount(true, 1);
            // paneArgument has already raised for a pane without a tab, so the negative index
            // never reaches the script.
            vm.pushInt(tabs.getIndex(*paneArgument(tabs, vm, 1)));
            return 1;
        });
        builder.addRawFunction("getActiveTab", false, [](const TabManager& tabs, LuaVirtualMachine& vm) {
            vm.checkArgumentCount(true, 1);
            vm.pushUserValue(tabs.getActiveTab(positionArgument(vm, 1)));
            return 1;
        });
        // Two tabs on the left and one on the right give "TabManager(2 left, 1 right)".
        builder.addFunction("__tostring", false, std::nullopt, [](const TabManager& tabs) {
            return "TabManager(" + std::to_string(tabs.getCount(TabPosition::left)) + " left, " +
                   std::to_string(tabs.getCount(TabPosition::right)) + " right)";
        });
        return builder.build();
    }();
    return members;
}

} // namespace tovra
