/*
 * Implements in-memory fakes of the list, window, pane and tab interfaces, plus a runner for Lua
 * snippets. A window's run builds a context from the manager's current panes, asks the action
 * whether it applies and then applies it, while counters and string lists keep what happened for a
 * test to read.
 */
#include "TovraApi/tests/ActionTestSupport.h"

#include "Ostrel/values/LuaValues.h"
#include "TovraApi/FileModel/FilePointer.h"

#include <gtest/gtest.h>

namespace tovra::test {

// The upper bound is excluded: 1 to 3 covers rows 1 and 2. An index outside the rows throws from
// at.
void FakeListModel::select(ostrel::IntRange range) {
    for (auto index = range.lower; index < range.upper; ++index) {
        if (!rows.at(std::size_t(index)).isUp())
            selected.insert(index);
    }
}

void FakeListModel::deselect(ostrel::IntRange range) {
    for (auto index = range.lower; index < range.upper; ++index)
        selected.erase(index);
}

void FakeListModel::setSelectedIndices(const std::vector<std::int64_t>& indices) {
    selected.clear();
    for (const auto index : indices)
        select(index);
}

// run calls shared_from_this, which throws unless a shared_ptr owns the window.
std::shared_ptr<FakeWindow> FakeWindow::make() {
    return std::make_shared<FakeWindow>();
}

void FakeWindow::run(const std::shared_ptr<Action>& action) {
    run(action, ActionContext(shared_from_this(), manager->active, manager->inactive));
}

void FakeWindow::run(const std::shared_ptr<Action>& action, const ActionContext& context) {
    // Counts refused and vetoed runs too.
    ++runs;
    if (!action->isApplicable(context)) {
        reports.push_back("'" + action->name() + "' can't be run in this context.");
        return;
    }
    // Checked after applicability, so an inapplicable action is reported even under a veto, and a
    // vetoed one leaves no report.
    if (veto)
        return;
    action->apply(context);
}

TwoPaneWindow::TwoPaneWindow()
    : window(FakeWindow::make()), left(std::make_shared<FakePane>("left")),
      right(std::make_shared<FakePane>("right")) {
    // Panes hold the window weakly while its manager holds them strongly, so these links form no
    // ownership cycle.
    left->window = window;
    right->window = window;
    window->manager->active = left;
    window->manager->inactive = right;
}

std::shared_ptr<PaneContext> FakePaneManager::operator[](const std::string& id) const {
    std::shared_ptr<PaneContext> found;
    forEachPane([&](const std::shared_ptr<PaneContext>& pane) {
        if (pane->id() == id)
            found = pane;
        return !found;
    });
    return found;
}

void FakePaneManager::forEachPane(const PaneVisitor& visit) const {
    if (active && !visit(active))
        return;
    if (inactive && !visit(inactive))
        return;
    for (const auto& pane : others) {
        if (!visit(pane))
            return;
    }
}

std::shared_ptr<PaneContext> FakeTabManager::getTab(TabPosition position, std::int64_t index) const {
    const auto& tabs = side(position);
    // Negative indexes count from the end: with three tabs -1 becomes 2, while -4 becomes -1 and
    // at throws.
    return tabs.at(std::size_t(index < 0 ? index + std::int64_t(tabs.size()) : index));
}

TabPosition FakeTabManager::getPosition(const PaneContext& pane) const {
    for (const auto& tab : sides[1]) {
        if (tab.get() == &pane)
            return TabPosition::right;
    }
    // A pane on neither side counts as left, where getIndex then finds nothing and gives -1.
    return TabPosition::left;
}

std::int64_t FakeTabManager::getIndex(const PaneContext& pane) const {
    const auto& tabs = side(getPosition(pane));
    for (std::size_t index = 0; index < tabs.size(); ++index) {
        if (tabs[index].get() == &pane)
            return std::int64_t(index);
    }
    return -1;
}

std::shared_ptr<PaneContext> FakeTabManager::open(const std::shared_ptr<FilePointer>& ptr,
                                                  const std::shared_ptr<PaneContext>& origin,
                                                  const std::optional<std::string>& nameToSelect,
                                                  bool inheritState, bool makeCurrent, bool makeActive) {
    const auto flag = [](bool value) { return value ? std::string("1") : std::string("0"); };
    // Only logs the request: origin "left", no name and flags true, false, true give
    // "left|-|1,0,1".
    opened.push_back(origin->id() + "|" + nameToSelect.value_or("-") + "|" + flag(inheritState) + "," +
                     flag(makeCurrent) + "," + flag(makeActive));
    openedPaths.push_back(ptr ? ptr->path().rawValue() : std::string());
    return answer;
}

LuaOutcome runLua(ostrel::LuaVirtualMachine& vm, const std::string& code) {
    LuaOutcome out;
    // The newline before end keeps a trailing Lua comment in code from swallowing it.
    const auto loaded = vm.loadString("return (function() " + code + "\nend)()", "=test");
    if (const auto* error = std::get_if<ostrel::LoadError>(&loaded)) {
        vm.pop();
        out.error = error->message;
        return out;
    }
    const auto result = vm.safeCallCollect(0, -1);
    if (const auto* success = std::get_if<ostrel::CollectedSuccess>(&result)) {
        out.values = success->values;
    } else {
        const std::string text = std::get<ostrel::CollectedError>(result).value.description();
        // Without a newline find gives npos and substr keeps the whole text.
        out.error = text.substr(0, text.find('\n'));
    }
    return out;
}

} // namespace tovra::test
