// The built-in actions against the table of tests/data/builtin-actions.tsv (identifiers, deprecated
// identifiers, names and marks that stored files and users know, written down once so that a change to
// one shows), and the registration against its order and the documentation. Counts and the order come
// from the registration, never from a copy.
#include "Platform/Log/Log.h"
#include "Tovra/Actions/ActionRepositoryImpl.h"
#include "Tovra/Actions/CoreActionProvider.h"
#include "Tovra/Panes/PaneTabDelegate.h"
#include "Tovra/Shell/ApplicationMenu.h"
#include "Tovra/Shell/CorePlugin.h"
#include "Tovra/tests/WidgetApplication.h"
#include "TovraApi/UI/BaseAction.h"
#include "TovraApi/UI/GlobalAction.h"
#include "TovraApi/UI/TerminalAction.h"
#include "TovraApi/Util/Counter.h"
#include "TovraApi/tests/ActionTestSupport.h"

#include <QStringList>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <set>

namespace tovra {
namespace {

// Reads the tab-separated table of built-in actions and compares it with what the core plug-in
// registers, then looks the same actions up through a repository, the menus, the fixed order and a
// table in the documentation. The tests take rows from tableRows() and the provider from
// coreProvider(), and match the two by identifier, in both directions where either side could lack
// its partner. They share no state: each reads the files again and makes the application, provider
// and repository it needs.
struct Row {
    std::string id;
    std::string deprecatedId;
    std::string name;
    std::string marks;
};

// A file that can't be opened gives an empty list and no failure here; the first test checks for
// that.
std::vector<Row> tableRows() {
    std::vector<Row> rows;
    std::ifstream file(TOVRA_TEST_DATA_FOLDER "/builtin-actions.tsv");
    std::string line;
    while (std::getline(file, line)) {
        if (line.empty() || line.starts_with('#'))
            continue;
        // split() keeps empty cells, so a row without a deprecated identifier or marks still has
        // four: "core.x\t\tName\t" gives "core.x", "", "Name" and "".
        const QStringList cells = QString::fromStdString(line).split('\t');
        // A row with too few or too many cells fails the running test and is left out, which keeps
        // the indices 0 to 3 below in range.
        if (cells.size() != 4) {
            ADD_FAILURE() << line;
            continue;
        }
        rows.push_back(
            {cells[0].toStdString(), cells[1].toStdString(), cells[2].toStdString(), cells[3].toStdString()});
    }
    return rows;
}

// Plays a plug-in with a fixed list of actions. Each call copies the vector but shares the action
// objects, so callers can compare them by pointer.
class ListProvider final : public ActionProvider {
public:
    explicit ListProvider(std::vector<std::shared_ptr<Action>> actions) : m_actions(std::move(actions)) {}
    std::vector<std::shared_ptr<Action>> actions() const override { return m_actions; }

private:
    std::vector<std::shared_ptr<Action>> m_actions;
};

class StillCounter final : public Counter {
public:
    std::int64_t counter() const override { return 0; }
};

// Derives the marks from the interfaces the action implements. One that has both gives "GT" in
// that order, so the table can't say "TG"; one that has neither gives an empty string.
std::string marksOf(const Action& action) {
    std::string marks;
    if (dynamic_cast<const GlobalAction*>(&action))
        marks += "G";
    if (dynamic_cast<const TerminalAction*>(&action))
        marks += "T";
    return marks;
}

// The core plug-in's action provider.
std::shared_ptr<ActionProvider> coreProvider() {
    const CorePlugin plugin({});
    // The action provider has to stay the plug-in's first component. any_cast matches the exact
    // type held, a shared_ptr to Extension, and throws for any other.
    const auto extension = std::any_cast<std::shared_ptr<Extension>>(plugin.components().front());
    // Null when the component isn't an ActionProvider. The result shares ownership, so it stays
    // valid after the local plug-in is gone.
    return std::dynamic_pointer_cast<ActionProvider>(extension);
}

// No identifier of the table, current or deprecated, is used twice, and the table lists each action once.
TEST(CoreActionTableTest, TheTableUsesEachIdentifierOnce) {
    const auto rows = tableRows();
    ASSERT_FALSE(rows.empty());
    // Both kinds of identifier go into one set, so a deprecated identifier that equals another
    // row's current one fails too.
    std::set<std::string> identifiers;
    for (const auto& row : rows) {
        EXPECT_TRUE(identifiers.insert(row.id).second) << row.id << " twice";
        if (!row.deprecatedId.empty()) {
            EXPECT_TRUE(identifiers.insert(row.deprecatedId).second) << row.deprecatedId << " twice";
        }
    }
}

// Each row's action is registered with the row's deprecated identifier, name and marks, and each registered
// action has its row.
TEST(CoreActionTableTest, TheCoreActionsKeepTheirNamesDeprecatedIdentifiersAndMarks) {
    test::WidgetApplication app;
    const auto provider = coreProvider();
    ASSERT_NE(provider, nullptr);
    std::map<std::string, std::shared_ptr<Action>> byId;
    // emplace() keeps the first action of an identifier and drops later ones, so a repeat doesn't
    // show here; the last test compares the counts for that.
    for (const auto& action : provider->actions())
        byId.emplace(action->id(), action);
    std::vector<std::string> missing;
    for (const auto& row : tableRows()) {
        SCOPED_TRACE(row.id);
        const auto found = byId.find(row.id);
        if (found == byId.end()) {
            missing.push_back(row.id);
            continue;
        }
        const auto& action = *found->second;
        // An action without a deprecated identifier has an empty optional, the table an empty
        // cell; value_or() makes the two comparable.
        EXPECT_EQ(action.deprecatedId().value_or(""), row.deprecatedId);
        EXPECT_EQ(action.name(), row.name);
        EXPECT_EQ(marksOf(action), row.marks);
    }
    EXPECT_EQ(missing, std::vector<std::string>{})
        << "rows of builtin-actions.tsv that name no registered action";
    std::set<std::string> rowIds;
    for (const auto& row : tableRows())
        rowIds.insert(row.id);
    std::vector<std::string> withoutRow;
    for (const auto& [id, action] : byId)
        if (!rowIds.contains(id))
            withoutRow.push_back(id);
    EXPECT_EQ(withoutRow, std::vector<std::string>{})
        << "registered actions without a row in builtin-actions.tsv";
    for (const auto& [id, action] : byId) {
        // "core.tab." has 9 characters, so a length of 10 leaves one more: core.tab.1 matches,
        // core.tab.new with 12 doesn't.
        const bool tabNumber = id.size() == 10 && id.starts_with("core.tab.");
        EXPECT_TRUE(!tabNumber || !action->displayInActionsPanel())
            << id << ": a tab number in the actions panel";
    }
}

TEST(CoreActionTableTest, TheRepositoryFindsEachBuiltInActionByBothIdentifiersAndKeepsItAheadOfPlugins) {
    test::WidgetApplication app;
    platform::ScopedLogCapture log;
    const auto core = coreProvider();
    ASSERT_NE(core, nullptr);
    // One identifier that the core also has and one of its own, to show which action a lookup
    // gives and that both stay listed.
    const auto plugin = std::make_shared<ListProvider>(
        std::vector<std::shared_ptr<Action>>{std::make_shared<test::TestAction>("core.copy", "Plug-in Copy"),
                                             std::make_shared<test::TestAction>("plugin.own", "Own")});
    ActionRepositoryImpl::Sources sources;
    // Holds core and plugin by reference; they are declared before the repository and so outlive
    // it. The checks below expect the listing to follow this order, core first.
    sources.providers = [&] { return std::vector<std::shared_ptr<ActionProvider>>{core, plugin}; };
    sources.configuration = std::make_shared<StillCounter>();
    sources.layers = [] { return std::vector<nodra::ValuePtr>{}; };
    const ActionRepositoryImpl repository(std::move(sources));

    for (const auto& row : tableRows()) {
        SCOPED_TRACE(row.id);
        const auto action = repository.action(row.id);
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action->name(), row.name);
        // Without a deprecated identifier the action is compared with itself and passes. Otherwise
        // the lookup must give the same object, not just one with an equal name.
        EXPECT_EQ(row.deprecatedId.empty() ? action : repository.action(row.deprecatedId), action);
    }
    EXPECT_EQ(repository.action("core.copy")->name(), "Copy");
    // The whole list of messages is compared, so the many lookups above may report the duplicate
    // just once between them.
    EXPECT_EQ(log.sink().texts(), std::vector<std::string>{"Duplicating Action identifier: core.copy"});

    const auto all = repository.actions();
    const auto builtIn = core->actions();
    // Makes the reads at builtIn.size() and builtIn.size() + 1 below valid, and the range that
    // std::equal reads from all.
    ASSERT_GT(all.size(), builtIn.size() + 2);
    // Compares pointers, so it also requires that core->actions() returns the same objects on each
    // call.
    EXPECT_TRUE(std::equal(builtIn.begin(), builtIn.end(), all.begin()));
    EXPECT_EQ(all[builtIn.size()]->id(), "core.copy");
    EXPECT_EQ(all[builtIn.size() + 1]->id(), "plugin.own");
    EXPECT_EQ(all.size(), builtIn.size() + 2 + BaseAction::count) << "the list commands come last";
}

TEST(CoreActionTableTest, EveryMenuItemOfTheApplicationMenuAndTheTabMenuNamesARegisteredAction) {
    test::WidgetApplication app;
    ActionRepositoryImpl::Sources sources;
    sources.providers = [] { return std::vector<std::shared_ptr<ActionProvider>>{coreProvider()}; };
    sources.configuration = std::make_shared<StillCounter>();
    sources.layers = [] { return std::vector<nodra::ValuePtr>{}; };
    const ActionRepositoryImpl repository(std::move(sources));

    std::vector<std::pair<std::string, std::string>> items; // menu, id
    for (const auto& menu : ApplicationMenu::skeleton())
        for (const auto& id : menu.actionIds)
            items.emplace_back(menu.title, id);
    for (const auto& id : PaneTabDelegate::contextActionIds())
        items.emplace_back("tab menu", id);
    std::size_t named = 0;
    for (const auto& [menu, id] : items) {
        if (id.empty())
            continue;
        ++named;
        EXPECT_NE(repository.action(id), nullptr) << menu << ": " << id << " names no action";
    }
    // Keeps the test from passing on nearly empty menus. An identifier that stands in several
    // menus counts each time.
    EXPECT_GT(named, 50u);
}

// The table of action ids in docs/architecture.md: each id with the file the row names.
std::map<std::string, std::string> documentedIds() {
    std::ifstream file(TOVRA_SOURCE_ROOT "/docs/architecture.md");
    std::map<std::string, std::string> ids;
    std::string line;
    bool inTable = false;
    while (std::getline(file, line)) {
        // The heading must match to the letter. If its wording changes, no row is read, the map
        // stays empty and the caller's check for that fails.
        if (line.starts_with("| File (under `Tovra/`) | Action ids |")) {
            inTable = true;
            continue;
        }
        if (!inTable || line.starts_with("|---"))
            continue;
        // The first line that isn't a row with a file name in backquotes ends the table, so later
        // tables in the document aren't read.
        if (!line.starts_with("| `"))
            break;
        const auto fileEnd = line.find('`', 3);
        const auto fileName = line.substr(3, fileEnd - 3);
        // Takes the text between each pair of double quotes after the file name and ignores what
        // stands between the pairs. A quote without a partner ends the row.
        for (auto quote = line.find('"', fileEnd); quote != std::string::npos;) {
            const auto end = line.find('"', quote + 1);
            if (end == std::string::npos)
                break;
            if (!ids.emplace(line.substr(quote + 1, end - quote - 1), fileName).second)
                ADD_FAILURE() << "documented twice: " << line.substr(quote + 1, end - quote - 1);
            quote = line.find('"', end + 1);
        }
    }
    return ids;
}

// What a list has that the other lacks.
std::vector<std::string> without(const std::vector<std::string>& list, const std::set<std::string>& other) {
    std::vector<std::string> rest;
    // Keeps the order and the repeats of the list: {a, b, a} without {b} gives {a, a}.
    std::ranges::copy_if(list, std::back_inserter(rest), [&](const auto& id) { return !other.contains(id); });
    return rest;
}

// Every action the core plug-in registers, from Actions/ and from above it, has its place in the order and
// its row in the documentation's table; neither lists an action that is not registered.
TEST(CoreActionTableTest, EveryRegisteredActionIsInTheOrderAndTheDocumentation) {
    test::WidgetApplication app;
    const auto provider = coreProvider();
    ASSERT_NE(provider, nullptr);
    std::vector<std::string> registered;
    for (const auto& action : provider->actions())
        registered.push_back(action->id());
    const std::set<std::string> registeredSet(registered.begin(), registered.end());
    EXPECT_EQ(registeredSet.size(), registered.size()) << "an id registered twice";

    const auto& order = CoreActionProvider::tableOrder();
    const std::set<std::string> orderSet(order.begin(), order.end());
    EXPECT_EQ(orderSet.size(), order.size()) << "an id ordered twice";
    EXPECT_EQ(without(registered, orderSet), std::vector<std::string>{}) << "missing from tableOrder()";
    EXPECT_EQ(without(order, registeredSet), std::vector<std::string>{}) << "ordered but not registered";
    // Equality implies the two checks before it, but those name just the differing identifiers
    // where this one prints both lists.
    EXPECT_EQ(registered, order) << "the actions are not registered in the order of tableOrder()";

    const auto documented = documentedIds();
    ASSERT_FALSE(documented.empty()) << "no table of action ids in docs/architecture.md";
    std::set<std::string> documentedSet;
    std::vector<std::string> documentedList;
    for (const auto& [id, fileName] : documented) {
        documentedSet.insert(id);
        documentedList.push_back(id);
        // The rows give paths relative to Tovra/, so a source file that is renamed or moved fails
        // here until its row follows.
        EXPECT_TRUE(std::filesystem::is_regular_file(TOVRA_SOURCE_ROOT "/Tovra/" + fileName))
            << id << ": no file " << fileName;
    }
    EXPECT_EQ(without(registered, documentedSet), std::vector<std::string>{})
        << "missing from the table of docs/architecture.md";
    EXPECT_EQ(without(documentedList, registeredSet), std::vector<std::string>{})
        << "documented but not registered";
}

} // namespace
} // namespace tovra
