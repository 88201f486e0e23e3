/*
 * Checks how plugins and framework code reach shared services: by type in C++, through a Lua
 * object, and through process-wide globals. A FakeGlobalContext with a two-layer configuration
 * supplies the answers, and the Lua tests run small scripts against it and compare values or error
 * text. The globals can be initialised once per process and must not be read earlier, so those
 * tests run their statements in child processes.
 */
#include "TovraApi/Plugins/GlobalContext.h"

#include "Platform/Dispatch/MainQueue.h"
#include "TovraApi/Configuration/Configuration.h"
#include "TovraApi/Plugins/FrameworkGlobals.h"
#include "TovraApi/Plugins/TovraApiManager.h"
#include "TovraApi/Plugins/TovraApplication.h"
#include "TovraApi/tests/ActionTestSupport.h"
#include "TovraApi/tests/support/TestFileSystem.h"
#include "TovraApi/tests/support/TwoLayerConfiguration.h"
#include "Vimbra/LuaVirtualMachineFactory.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <map>
#include <stdexcept>
#include <thread>

namespace tovra {
namespace {

using test::runLua;
using test::TestFileSystem;
using test::TwoLayerConfiguration;

class BaseService : public Service {
public:
    void reloadConfiguration() override {}
};
class DerivedService final : public BaseService {};

class FakeGlobalContext final : public GlobalContext {
public:
    using GlobalContext::getService;

    std::shared_ptr<Configuration> configuration() const override { return config; }
    std::shared_ptr<ActionRepository> actionRepository() const override { return nullptr; }
    std::shared_ptr<AsyncTaskQueue> taskQueue() const override { return nullptr; }
    std::shared_ptr<Metrics> metrics() const override { return nullptr; }
    // The map is keyed by the registered type alone, so the lookup knows nothing of inheritance.
    // An unknown type gives null here, while the typed getService<T>() treats a missing service as
    // fatal, as the death test below shows.
    std::shared_ptr<Service> getService(std::type_index type) const override {
        const auto found = services.find(type);
        return found == services.end() ? nullptr : found->second;
    }

    // The first text is the user's layer and the second the defaults. "x" is in both, so the
    // user's 5 hides the 1; "y" is only in the defaults and falls through to "fallback".
    std::shared_ptr<Configuration> config = std::make_shared<TwoLayerConfiguration>(
        "core: {x: 5, list: [\"a\", \"b\"]}", "core: {x: 1, y: \"fallback\"}");
    std::map<std::type_index, std::shared_ptr<Service>> services;
};

TEST(GlobalContextTest, ServicesAreFoundByTheirExactType) {
    FakeGlobalContext context;
    const auto derived = std::make_shared<DerivedService>();
    context.services[typeid(DerivedService)] = derived;
    EXPECT_EQ(context.getService<DerivedService>(), derived);
    EXPECT_EQ(context.getService(typeid(BaseService)), nullptr); // a base type is another registration
}

class GlobalContextLuaTest : public testing::Test {
protected:
    void SetUp() override {
        // The pointer is converted to the base type before the push, so Lua gets the binding of
        // GlobalContext and not an object of the fake's own type.
        vm->push(std::shared_ptr<GlobalContext>(context));
        vm->setGlobal("ctx");
    }

    std::shared_ptr<FakeGlobalContext> context = std::make_shared<FakeGlobalContext>();
    std::shared_ptr<ostrel::LuaVirtualMachine> vm = vimbra::makeLuaVirtualMachine(true);
};

TEST_F(GlobalContextLuaTest, GetReadsTheConfigurationByPathComponents) {
    // Numbers and nil go through tostring so that one string comparison serves all rows. The
    // version row multiplies by 10, which proves that major and minor arrive as numbers: 2 * 10 +
    // 2 gives 22.
    const struct {
        const char* code;
        const char* expected;
    } cases[] = {
        {"return tostring(ctx:get())", "nil"},
        {"return tostring(ctx:get('core', 'x'))", "5"},         // the user's value
        {"return ctx:get('core', 'y')", "fallback"},            // the default configuration's
        {"return tostring(ctx:get('core', 'missing'))", "nil"}, // neither
        {"return table.concat(ctx:get('core', 'list'), ',')", "a,b"},
        {"return ctx.application.apiVersion.text", "2.2"},
        {"return tostring(ctx.application.apiVersion.major * 10 + ctx.application.apiVersion.minor)", "22"},
    };
    for (const auto& c : cases) {
        const auto outcome = runLua(*vm, c.code);
        ASSERT_FALSE(outcome.error) << c.code << ": " << *outcome.error;
        ASSERT_EQ(outcome.values.size(), 1u) << c.code;
        EXPECT_EQ(outcome.values[0].as<std::string>(), c.expected) << c.code;
    }
}

TEST_F(GlobalContextLuaTest, GetRaisesCatchableErrorsForBadArguments) {
    // The receiver rows differ in how far the check gets. Foreign userdata and a table are not
    // host objects at all, while ctx.application is one but of the wrong class, which gives a
    // different message.
    const struct {
        const char* code;
        const char* message;
    } cases[] = {
        {"ctx:get('core', 2)", "bad argument #2 to 'get' (string expected, got number)"},
        {"ctx:get(true)", "bad argument #1 to 'get' (string expected, got boolean)"},
        {"ctx.get()", "Receiver is not passed for 'get()'"}, // no receiver: an error, not a stopped process
        {"ctx.get(io.stdout, 'core', 'x')",
         "Unexpected receiver type for 'get()': expected a host object, got userdata"},
        {"ctx.get({}, 'core', 'x')",
         "Unexpected receiver type for 'get()': expected a host object, got table"},
        {"ctx.get(ctx.application, 'core', 'x')", "Unexpected receiver type: expected GlobalContext, got "},
    };
    for (const auto& c : cases) {
        const auto outcome = runLua(*vm, c.code);
        ASSERT_TRUE(outcome.error) << c.code;
        // The message is searched for as a part of the error, since the full text may hold more,
        // such as the actual type name that follows "got ".
        EXPECT_NE(outcome.error->find(c.message), std::string::npos) << c.code << ": " << *outcome.error;
    }
    // pcall turns the error into a false first result, so the script itself ends without one. This
    // shows that a plugin can recover from a bad argument.
    const auto caught = runLua(*vm, "return pcall(ctx.get, ctx, 'a', 3)");
    ASSERT_FALSE(caught.error);
    EXPECT_EQ(caught.values.at(0).as<bool>(), false);
}

TEST(TovraApplicationLuaTest, PluginFolderComesFromThePackageTable) {
    const auto vm = vimbra::makeLuaVirtualMachine(true);
    vm->push(TovraApplication::instance());
    vm->setGlobal("app");
    const struct {
        const char* setup;
        const char* expected;
    } cases[] = {
        {"", "nil"},
        {"package.pluginPath = '/plugins/one'", "/plugins/one"},
        {"package.pluginPath = 5", "nil"},
        {"package = 'not a table'", "nil"},
    };
    // All cases share one machine, so their order matters. The empty setup must run before
    // pluginPath is set, and the case that replaces the package table comes last, because no later
    // setup could assign a field to a string.
    for (const auto& c : cases) {
        const auto outcome = runLua(*vm, std::string(c.setup) + "\nreturn tostring(app.pluginFolder)");
        ASSERT_FALSE(outcome.error) << c.setup << ": " << *outcome.error;
        EXPECT_EQ(outcome.values.at(0).as<std::string>(), c.expected) << c.setup;
        // Reading the property has to look into the package table. An empty stack afterwards shows
        // that it left nothing behind, even where the table or the value has the wrong type.
        EXPECT_EQ(vm->getTop(), 0) << c.setup;
    }
    // The project's version, as the build declares it.
    const auto version = runLua(*vm, "return app.version, tostring(app)");
    ASSERT_FALSE(version.error) << *version.error;
    EXPECT_EQ(version.values.at(0).as<std::string>(), TOVRA_VERSION);
    EXPECT_EQ(version.values.at(1).as<std::string>(), "TovraApplication(" TOVRA_VERSION ", API 2.2)");
}

// Each case runs in a fresh process, where nothing is initialised yet.
TEST(GlobalContextDeathTest, MisuseOfTheFrameworkGlobalsStopsTheProcess) {
    // The threadsafe style starts the test program again for each death statement instead of only
    // forking, so globals set elsewhere in this process cannot leak in.
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    EXPECT_DEATH(globalContext(), "globalContext was read before");
    EXPECT_DEATH(config(), "globalContext was read before");
    // The statement is one process: the first call must succeed for the second to be the one that
    // stops it with this message.
    EXPECT_DEATH(
        {
            const auto context = std::make_shared<FakeGlobalContext>();
            const auto fileSystem = TestFileSystem::make();
            TovraApiManager::initialize(fileSystem, context);
            TovraApiManager::initialize(fileSystem, context);
        },
        "initialised twice");
    // The call itself is complete and comes first in its process, so only the thread it runs on
    // can be the cause of the stop.
    EXPECT_DEATH(
        {
            std::thread other([] {
                TovraApiManager::initialize(TestFileSystem::make(), std::make_shared<FakeGlobalContext>());
            });
            other.join();
        },
        "on the main thread");
    EXPECT_DEATH(FakeGlobalContext().getService<DerivedService>(), "no service is registered");
}

TEST(GlobalContextDeathTest, InitializeSetsBothGlobals) {
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    // Initialisation happens in the child, which leaves the globals of the parent process unset.
    // The result can come back only as an exit code: 0 if all three globals hold what was passed
    // in, else 1.
    EXPECT_EXIT(
        {
            const auto context = std::make_shared<FakeGlobalContext>();
            const auto fileSystem = TestFileSystem::make();
            TovraApiManager::initialize(fileSystem, context);
            const bool set = globalContext() == context && config() == context->config &&
                             localFileSystem() == std::static_pointer_cast<LocalFileSystem>(fileSystem);
            std::_Exit(set ? 0 : 1); // no static destructors in the child
        },
        testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace tovra
