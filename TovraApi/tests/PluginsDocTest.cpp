#include "TovraApi/Plugins/GlobalContext.h"
#include "TovraApi/tests/ActionTestSupport.h"
#include "Vimbra/LuaVirtualMachineFactory.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace tovra {
namespace {

// The first Lua block of the plug-in authors' guide.
std::string exampleFromGuide() {
    const std::filesystem::path guide = TOVRA_PLUGINS_DOC_PATH;
    std::ifstream file(guide);
    std::stringstream text;
    text << file.rdbuf();
    const std::string all = text.str();
    const auto start = all.find("```lua\n");
    if (start == std::string::npos)
        return {};
    const auto end = all.find("```", start + 7);
    return all.substr(start + 7, end == std::string::npos ? std::string::npos : end - start - 7);
}

class BareGlobalContext final : public GlobalContext {
public:
    using GlobalContext::getService;
    std::shared_ptr<Configuration> configuration() const override { return nullptr; }
    std::shared_ptr<ActionRepository> actionRepository() const override { return nullptr; }
    std::shared_ptr<AsyncTaskQueue> taskQueue() const override { return nullptr; }
    std::shared_ptr<Metrics> metrics() const override { return nullptr; }
    std::shared_ptr<Service> getService(std::type_index) const override { return nullptr; }
};

TEST(PluginsDocTest, TheGuidesExampleRuns) {
    const std::string example = exampleFromGuide();
    ASSERT_FALSE(example.empty()) << "no Lua example in docs/plugins.md";

    test::TwoPaneWindow panes;
    const auto second = std::make_shared<test::FakePane>("second");
    second->window = panes.window;
    panes.window->tabManager->sides[1] = {second, panes.right};
    panes.window->tabManager->current[1] = 1;
    const auto vm = vimbra::makeLuaVirtualMachine(true);
    ASSERT_FALSE(test::runLua(*vm, example).error);

    vm->fetchGlobal("reportTab");
    vm->push(ActionContext(panes.window, panes.right, panes.left));
    vm->push(std::shared_ptr<GlobalContext>(std::make_shared<BareGlobalContext>()));
    const auto result = vm->safeCallCollect(2, 1);
    const auto* success = std::get_if<ostrel::CollectedSuccess>(&result);
    ASSERT_TRUE(success) << std::get<ostrel::CollectedError>(result).value.description();
    EXPECT_EQ(success->values.at(0).as<std::string>(), "Tab 2 of 2 on the right, API 2.2");

    const auto& view = *panes.right->paneView;
    ASSERT_EQ(view.notifications.size(), 1u);
    EXPECT_EQ(view.notifications[0].id, "example.report");
    ASSERT_EQ(view.statusTexts.size(), 1u); // tab 99 does not exist: an error the script caught
    EXPECT_EQ(view.statusTexts[0]->position(), StatusText::Position::ending);
}

} // namespace
} // namespace tovra
