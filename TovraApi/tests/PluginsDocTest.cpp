/*
 * Runs the Lua examples of the plug-in guide against fake panes, so that the guide cannot drift
 * from the API unnoticed. For each test the fixture joins the examples into one script and loads
 * it into a new virtual machine, which leaves the functions they define as globals. The tests then
 * call those functions with a context and check both the returned values and what happened to the
 * panes. A renamed function in the guide therefore needs the same change here.
 */
#include "TovraApi/Plugins/GlobalContext.h"
#include "TovraApi/tests/ActionTestSupport.h"
#include "TovraApi/tests/support/TestFileSystem.h"
#include "Vimbra/LuaVirtualMachineFactory.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <sstream>

namespace tovra {
namespace {

// Every Lua block of the plug-in authors' guide, in order, but the whole plug-in files (a first line
// "-- Plugins/<file>"), which the plug-in loader's tests load.
std::string examplesFromGuide() {
    const std::filesystem::path guide = TOVRA_PLUGINS_DOC_PATH;
    std::ifstream file(guide);
    std::stringstream text;
    text << file.rdbuf();
    const std::string all = text.str();
    std::string examples;
    for (auto start = all.find("```lua\n"); start != std::string::npos; start = all.find("```lua\n", start)) {
        // Skips the opening fence, which is 7 characters long with its line break. The 11 below is
        // the length of "-- Plugins/", and the 3 at the end of the loop is that of the closing
        // fence.
        start += 7;
        const auto end = all.find("```", start);
        // A block without a closing fence runs to the end of the guide, and the loop then stops.
        if (all.compare(start, 11, "-- Plugins/") != 0)
            examples += all.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (end == std::string::npos)
            break;
        start = end + 3;
    }
    return examples;
}

// A context without any services: each getter returns null, so an example run with it can use only
// what needs none of them.
class BareGlobalContext final : public GlobalContext {
public:
    using GlobalContext::getService;
    std::shared_ptr<Configuration> configuration() const override { return nullptr; }
    std::shared_ptr<ActionRepository> actionRepository() const override { return nullptr; }
    std::shared_ptr<AsyncTaskQueue> taskQueue() const override { return nullptr; }
    std::shared_ptr<Metrics> metrics() const override { return nullptr; }
    std::shared_ptr<Service> getService(std::type_index) const override { return nullptr; }
};

class PluginsDocTest : public testing::Test {
protected:
    void SetUp() override {
        const std::string examples = examplesFromGuide();
        // A guide that cannot be opened also gives an empty text and ends here. A fatal failure in
        // SetUp keeps the test body from running without the examples.
        ASSERT_FALSE(examples.empty()) << "no Lua example in docs/plugins.md";
        const auto loaded = test::runLua(*vm, examples);
        ASSERT_FALSE(loaded.error) << *loaded.error;
    }

    test::TwoPaneWindow panes;
    // Each test has its own fixture object and so its own machine; globals set by one test do not
    // reach the next.
    std::shared_ptr<ostrel::LuaVirtualMachine> vm = vimbra::makeLuaVirtualMachine(true);
};

TEST_F(PluginsDocTest, TheTabReportRuns) {
    const auto second = std::make_shared<test::FakePane>("second");
    second->window = panes.window;
    // The right side gets two tabs, with the pane under test at index 1. Indexes count from zero
    // and the report from one, hence "Tab 2 of 2" below.
    panes.window->tabManager->sides[1] = {second, panes.right};
    panes.window->tabManager->current[1] = 1;

    // The function goes on the stack first, then its two arguments; the call below names those 2
    // arguments and the 1 result it expects.
    vm->fetchGlobal("reportTab");
    vm->push(ActionContext(panes.window, panes.right, panes.left));
    vm->push(std::shared_ptr<GlobalContext>(std::make_shared<BareGlobalContext>()));
    const auto result = vm->safeCallCollect(2, 1);
    const auto* success = std::get_if<ostrel::CollectedSuccess>(&result);
    // The error is read only when the assertion fails, which is when the result holds that
    // alternative.
    ASSERT_TRUE(success) << std::get<ostrel::CollectedError>(result).value.description();
    EXPECT_EQ(success->values.at(0).as<std::string>(), "Tab 2 of 2 on the right, API 2.2");

    const auto& view = *panes.right->paneView;
    ASSERT_EQ(view.notifications.size(), 1u);
    EXPECT_EQ(view.notifications[0].id, "example.report");
    ASSERT_EQ(view.statusTexts.size(), 1u); // tab 99 does not exist: an error the script caught
    EXPECT_EQ(view.statusTexts[0]->position(), StatusText::Position::ending);
}

// The list example on a folder of three files below its go-up row, the cursor on the go-up row.
TEST_F(PluginsDocTest, TheSelectionExampleSelectsAndTakesBack) {
    const auto fs = test::TestFileSystem::make();
    const auto list = panes.left->list;
    list->folder = FileInfo(fs->file("/home/a"));
    // The go-up row takes index 0, so the three files are rows 1 to 3, the numbers expected in the
    // selection.
    list->rows = {ListModelItem::up(FileInfo(fs->file("/home")))};
    for (const char* name : {"x", "y", "z"})
        list->rows.push_back(ListModelItem::file(FileInfo(fs->file(std::string("/home/a/") + name))));
    list->cursor = 0;
    vm->push(panes.context());
    vm->setGlobal("context");

    // Only names is local to this chunk. takeBack becomes a global, so that the later chunks can
    // call the function returned here.
    auto outcome = test::runLua(*vm, R"(
        local names
        names, takeBack = selectToEnd(context)
        return table.concat(names, ","))");
    ASSERT_FALSE(outcome.error) << *outcome.error;
    EXPECT_EQ(outcome.values.at(0).as<std::string>(), "x,y,z");
    EXPECT_EQ(list->selected, (std::set<std::int64_t>{1, 2, 3})); // never the go-up row

    outcome = test::runLua(*vm, "return takeBack()");
    ASSERT_FALSE(outcome.error) << *outcome.error;
    EXPECT_EQ(outcome.values.at(0).as<bool>(), true);
    EXPECT_TRUE(list->selected.empty());

    // Once the pane has closed, the weak context lets it go and taking back does nothing.
    list->selected = {2};
    // The global set above would keep the context alive; clearing it and forcing a collection
    // removes the script's hold.
    ASSERT_FALSE(test::runLua(*vm, "context = nil collectgarbage()").error);
    std::weak_ptr<test::FakePane> pane = panes.left;
    panes.window->manager->active.reset();
    panes.left.reset();
    // Proves that no owner of the pane is left, in the script or in the window. Otherwise the call
    // below would not test a closed pane.
    ASSERT_TRUE(pane.expired());
    outcome = test::runLua(*vm, "return takeBack()");
    ASSERT_FALSE(outcome.error) << *outcome.error;
    EXPECT_EQ(outcome.values.at(0).as<bool>(), false);
    // Row 2 was selected beforehand so that an unwanted change would show; an empty selection
    // could not tell.
    EXPECT_EQ(list->selected, (std::set<std::int64_t>{2}));
}

} // namespace
} // namespace tovra
