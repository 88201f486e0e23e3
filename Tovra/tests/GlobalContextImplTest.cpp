/*
 * Checks how extensions, services and plug-ins are put together into a running context. Fakes with
 * a chosen description and rank show the order and grouping that ExtensionService gives, and
 * counting services show how ServiceManager files its entries by type. A fixture then builds a
 * whole GlobalContextImpl from fake plug-in sources, a test disk and a temporary configuration
 * folder, with one shared log that records the order of the startup steps. The last test looks at
 * the components that CorePlugin lists.
 */
#include "Tovra/Shell/GlobalContextImpl.h"

#include "Tovra/Actions/Navigation/FavoritesServiceImpl.h"
#include "Tovra/Config/ConfigurationManager.h"
#include "Tovra/Config/Workspace.h"
#include "Tovra/Plugins/PluginSource.h"
#include "Tovra/Shell/CorePlugin.h"
#include "Tovra/Shell/ExtensionService.h"
#include "Tovra/Shell/KeyOverlay.h"
#include "Tovra/Shell/MetricsService.h"
#include "Tovra/Shell/ServiceManager.h"
#include "Tovra/UI/RetainerService.h"
#include "Tovra/tests/TempFolder.h"
#include "Tovra/tests/WidgetApplication.h"
#include "TovraApi/Core/CoreComponent.h"
#include "TovraApi/FileModel/LocalFileSystem.h"
#include "TovraApi/Plugins/Plugin.h"
#include "TovraApi/UI/ActionProvider.h"
#include "TovraApi/UI/ActionRepository.h"
#include "TovraApi/UI/ListModelHandler.h"
#include "TovraApi/tests/ActionTestSupport.h"
#include "TovraApi/tests/support/TestFileSystem.h"

#include <gtest/gtest.h>

namespace tovra::test {

// An extension point of the tests' own.
class FakePoint : public Extension {
public:
    // Not overridden further down, so Described, its subclasses and Undescribed all count as
    // extensions of FakePoint.
    ExtensionType extensionType() const override { return extensionTypeOf<FakePoint>(); }
    virtual std::string label() const = 0;
};

class OtherPoint : public Extension {
public:
    ExtensionType extensionType() const override { return extensionTypeOf<OtherPoint>(); }
};

// Picks the class that fake() builds, since rank comes from a marker base class and not from a
// value.
enum class Kind { plain, internal, core };

// The description steers the sorting. The label plays no part in it and tells a test which object
// ended up where.
class Described : public FakePoint {
public:
    Described(std::string description, std::string label)
        : m_description(std::move(description)), m_label(std::move(label)) {}
    std::string description() const override { return m_description; }
    std::string label() const override { return m_label; }

private:
    std::string m_description;
    std::string m_label;
};

// Differs from Described only by the marker base, so a different place in the order can only come
// from that base.
class InternalDescribed final : public Described, public InternalComponent {
    using Described::Described;
};
class CoreDescribed final : public Described, public CoreComponent {
    using Described::Described;
};

// Leaves description() as it is inherited, to show the default.
class Undescribed final : public FakePoint {
public:
    std::string label() const override { return "undescribed"; }
};

std::shared_ptr<Extension> fake(Kind kind, std::string description, std::string label) {
    // There is no default label, so a compiler can warn when a Kind is added and not handled. The
    // plain case leaves the switch and is built below, which gives each path a return value.
    switch (kind) {
    case Kind::core:
        return std::make_shared<CoreDescribed>(std::move(description), std::move(label));
    case Kind::internal:
        return std::make_shared<InternalDescribed>(std::move(description), std::move(label));
    case Kind::plain:
        break;
    }
    return std::make_shared<Described>(std::move(description), std::move(label));
}

// Keeps the order of the service, so comparing the result checks both which extensions are there
// and how they are sorted.
std::vector<std::string> labels(const ExtensionService& service) {
    std::vector<std::string> result;
    for (const auto& extension : service.extensionsOf<FakePoint>())
        result.push_back(extension->label());
    return result;
}

TEST(ExtensionServiceTest, OrdersCoreThenInternalThenByDescriptionKeepingTies) {
    struct Entry {
        Kind kind;
        const char* description;
        const char* label;
    };
    // The descriptions work against the rank: in the first case core has "z" and the plain entry
    // "a", so sorting by description alone would put "lua" first. In the case of equal
    // descriptions, "before" arrives third but moves to the front because "a" sorts ahead of
    // "same", while the other three stay in their order of arrival.
    const struct {
        const char* what;
        std::vector<Entry> given;
        std::vector<std::string> expected;
    } cases[] = {
        {"core before a Lua extension whatever the descriptions",
         {{Kind::plain, "a", "lua"}, {Kind::core, "z", "core"}},
         {"core", "lua"}},
        {"internal before plain, after core",
         {{Kind::plain, "a", "plain"}, {Kind::internal, "b", "internal"}, {Kind::core, "c", "core"}},
         {"core", "internal", "plain"}},
        {"descriptions order each group",
         {{Kind::core, "m", "core m"},
          {Kind::plain, "b", "plain b"},
          {Kind::internal, "c", "internal c"},
          {Kind::core, "d", "core d"},
          {Kind::plain, "a", "plain a"},
          {Kind::internal, "a", "internal a"}},
         {"core d", "core m", "internal a", "internal c", "plain a", "plain b"}},
        {"equal descriptions keep their order of arrival",
         {{Kind::plain, "same", "first"},
          {Kind::plain, "same", "second"},
          {Kind::plain, "a", "before"},
          {Kind::plain, "same", "third"}},
         {"before", "first", "second", "third"}},
        {"core components tie the same way",
         {{Kind::core, "x", "1"}, {Kind::core, "x", "2"}, {Kind::core, "x", "3"}},
         {"1", "2", "3"}},
    };
    for (const auto& c : cases) {
        std::vector<std::shared_ptr<Extension>> extensions;
        for (const auto& entry : c.given)
            extensions.push_back(fake(entry.kind, entry.description, entry.label));
        EXPECT_EQ(labels(ExtensionService(extensions)), c.expected) << c.what;
    }
}

TEST(ExtensionServiceTest, GroupsByPointAndAnswersEmptyForAPointWithoutExtensions) {
    const auto other = std::make_shared<OtherPoint>();
    // The extension of the other point arrives between the two fakes; it must neither show up in
    // their group nor disturb their order.
    const ExtensionService service({fake(Kind::plain, "b", "b"), other, fake(Kind::plain, "a", "a")});

    EXPECT_EQ(labels(service), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(service.extensions(extensionTypeOf<OtherPoint>()),
              (std::vector<std::shared_ptr<Extension>>{other}));
    EXPECT_TRUE(service.listModelHandlers().empty());
    EXPECT_TRUE(service.extensions(extensionTypeOf<ActionProvider>()).empty());
    EXPECT_TRUE(ExtensionService({}).extensions(extensionTypeOf<FakePoint>()).empty());
}

TEST(ExtensionServiceTest, AnExtensionWithoutADescriptionIsKnownByItsQualifiedClassName) {
    EXPECT_EQ(Undescribed().description(), "tovra::test::Undescribed");
    // So it sorts among plain extensions by that name.
    const ExtensionService service({fake(Kind::plain, "tovra::z", "z"), std::make_shared<Undescribed>(),
                                    fake(Kind::plain, "tovra::a", "a")});
    // tovra::test::Undescribed lands in the middle because, after the common "tovra::", its "t"
    // comes after "a" and before "z".
    EXPECT_EQ(labels(service), (std::vector<std::string>{"a", "undescribed", "z"}));
}

// Counts its reloads, so that a test can tell one call from none or two.
class CountingService : public Service {
public:
    void reloadConfiguration() override { ++reloads; }
    int reloads = 0;
};
// A class of its own without any code of its own: a lookup that followed inheritance would take it
// for a CountingService.
class DerivedCountingService final : public CountingService {};

TEST(ServiceManagerTest, FindsAServiceByItsExactTypeOnly) {
    ServiceManager services;
    EXPECT_EQ(services.getService(typeid(CountingService)), nullptr); // empty registry

    const auto derived = std::make_shared<DerivedCountingService>();
    // Without a template argument the type is taken from the pointer, here DerivedCountingService.
    services.registerService(derived);
    EXPECT_EQ(services.getService(typeid(DerivedCountingService)), derived);
    EXPECT_EQ(services.getService(typeid(CountingService)), nullptr);
    EXPECT_EQ(services.getService(typeid(Service)), nullptr);

    // The type given at registration counts, not the object's class.
    const auto asBase = std::make_shared<DerivedCountingService>();
    services.registerService<CountingService>(asBase);
    EXPECT_EQ(services.getService(typeid(CountingService)), asBase);
    // The first object is still found under the derived type, so asBase went in beside it and not
    // over it.
    EXPECT_EQ(services.getService(typeid(DerivedCountingService)), derived);
}

TEST(ServiceManagerTest, ASecondRegistrationReplacesAndReleasesTheFirst) {
    ServiceManager services;
    auto first = std::make_shared<CountingService>();
    // A weak pointer does not keep the service alive, so it shows whether the manager was the last
    // owner.
    const std::weak_ptr<CountingService> watched = first;
    // Moved and not copied: a shared pointer left in this test would keep the object alive, and
    // expired() would stay false after the replacement.
    services.registerService(std::move(first));
    const auto second = std::make_shared<CountingService>();
    services.registerService(second);
    EXPECT_EQ(services.getService(typeid(CountingService)), second);
    EXPECT_TRUE(watched.expired());
}

// A plug-in source that hands out fixed entries and records when it was asked.
class FakePluginSource final : public PluginSource {
public:
    FakePluginSource(std::string name, std::vector<std::any> entries, std::vector<std::string>& log)
        : m_name(std::move(name)), m_entries(std::move(entries)), m_log(log) {}

    std::vector<std::any> loadPlugins(GlobalContext& context) override {
        m_log.push_back("load " + m_name);
        // Plug-ins read the configuration while they load.
        EXPECT_NE(context.configuration(), nullptr);
        return m_entries;
    }

private:
    std::string m_name;
    // Held as std::any, so a test can mix in values that are not extensions.
    std::vector<std::any> m_entries;
    // A reference to the fixture's log: both sources write into one sequence, which makes their
    // order comparable. The log must outlive the source.
    std::vector<std::string>& m_log;
};

class FakePlugin final : public Plugin {
public:
    std::string name() const override { return "Fake"; }
    std::string author() const override { return "Tests"; }
};

class FakeActions final : public ActionProvider {
public:
    std::vector<std::shared_ptr<Action>> actions() const override {
        return {std::make_shared<TestAction>("fake.action", "Fake")};
    }
};

// Builds a context with its surroundings replaced: the plug-in sources, the local disk, the
// framework set-up and the configuration folder. The lambdas in make() capture the fixture, so a
// context must not be used after the fixture is gone.
class GlobalContextImplTest : public testing::Test {
protected:
    std::shared_ptr<GlobalContextImpl> make(std::vector<std::any> native, std::vector<std::any> lua) {
        GlobalContextImpl::Options options;
        options.nativePlugins = std::make_shared<FakePluginSource>("native", std::move(native), log);
        options.luaPlugins = std::make_shared<FakePluginSource>("lua", std::move(lua), log);
        options.localFileSystem = [this] { return fileSystem; };
        // Takes the place of the framework set-up and keeps the context it is given, so that a
        // test can compare it with the one that make() returns.
        options.initializeFramework = [this](std::shared_ptr<LocalFileSystem> local,
                                             std::shared_ptr<GlobalContext> context) {
            log.push_back("initialize");
            EXPECT_EQ(local, fileSystem);
            initialized = context;
        };
        options.makeConfigurationManager = [this] {
            log.push_back("configuration");
            // The first location lies in the temporary folder, where the reload test writes its
            // conf.nodra; the second is the resource folder fixed at build time.
            return std::make_shared<ConfigurationManager>(ConfigurationManager::Locations{
                Path::get(folder / "config"), Path::get(TOVRA_RESOURCE_FOLDER)});
        };
        options.installApplicationParts = false;
        return GlobalContextImpl::make(std::move(options));
    }

    // The first member, so it exists before the others are built and is destroyed after them.
    WidgetApplication app;
    TempFolder folder;
    std::vector<std::string> log;
    std::shared_ptr<LocalFileSystem> fileSystem = TestFileSystem::make();
    // A strong reference that keeps the context alive past the end of the test body. As the last
    // member it is released first, while the log, the folder and the application still exist.
    std::shared_ptr<GlobalContext> initialized;
};

TEST_F(GlobalContextImplTest, InitialisesTheFrameworkThenLoadsLuaThenNativePlugins) {
    const auto context = make({}, {});
    EXPECT_EQ(initialized, context);
    // "configuration" follows "load lua" because the manager is made on first use: the Lua source
    // logs its load and then asks for the configuration. The native source asks too, but finds the
    // manager already made, so the entry appears once.
    EXPECT_EQ(log, (std::vector<std::string>{"initialize", "load lua", "configuration", "load native"}));
    EXPECT_EQ(context->localFileSystem(), fileSystem);
    EXPECT_NE(context->taskQueue(), nullptr);
    EXPECT_EQ(context->configuration(), context->configuration()); // made once
}

TEST_F(GlobalContextImplTest, KeepsTheExtensionsOfNativeThenLuaPlugins) {
    const auto nativePlugin = std::make_shared<FakePlugin>();
    const auto luaPlugin = std::make_shared<FakePlugin>();
    const auto actions = std::make_shared<FakeActions>();
    // Equal descriptions leave the sort nothing to go by, so the result shows the order in which
    // the extensions were handed to the service: native first, although the Lua source is loaded
    // first.
    const auto same = [](const char* label) { return fake(Kind::plain, "same", label); };
    // A std::any gives back a value only as the exact type stored, so pointers are converted to
    // shared_ptr<Plugin> or shared_ptr<Extension> before they go in. The string and the 42 are not
    // extensions and must be passed over.
    const auto context = make({std::shared_ptr<Plugin>(nativePlugin), same("native"), std::string("a record"),
                               std::shared_ptr<Extension>(actions)},
                              {std::shared_ptr<Plugin>(luaPlugin), same("lua"), 42});

    const auto extensions = context->getService<ExtensionService>();
    EXPECT_EQ(extensions, context->extensionService());
    EXPECT_EQ(labels(*extensions), (std::vector<std::string>{"native", "lua"}));
    // Plug-ins are extensions themselves, filed under the Plugin point. Both are of one class, so
    // they tie and keep the native, then Lua order.
    EXPECT_EQ(extensions->extensions(extensionTypeOf<Plugin>()),
              (std::vector<std::shared_ptr<Extension>>{nativePlugin, luaPlugin}));
    // The repository asks the registry for its providers.
    EXPECT_NE(context->actionRepository()->action("fake.action"), nullptr);
}

TEST_F(GlobalContextImplTest, RegistersEachServiceUnderItsOwnTypeOnly) {
    const auto context = make({}, {});
    EXPECT_NE(context->getService(typeid(RetainerService)), nullptr);
    EXPECT_NE(context->getService(typeid(ExtensionService)), nullptr);
    EXPECT_NE(context->getService(typeid(KeyOverlayService)), nullptr);
    EXPECT_EQ(context->getService(typeid(KeyOverlay)), nullptr);
    // Lookup goes by the exact type, so the common base finds nothing although services are
    // registered.
    EXPECT_EQ(context->getService(typeid(Service)), nullptr);
    EXPECT_EQ(context->getService(typeid(ExtensionLookup)), nullptr);
    EXPECT_EQ(context->getService<MetricsService>(), context->metrics());
    // The breadcrumbs and the favorites actions find the favorites under the interface.
    EXPECT_NE(context->getService(typeid(FavoritesService)), nullptr);
    EXPECT_EQ(context->getService(typeid(FavoritesServiceImpl)), nullptr);
    EXPECT_NE(context->getService(typeid(Workspace)), nullptr);
    // Pins the number of registrations: a service added to the context or taken out of it has to
    // be matched here.
    EXPECT_EQ(context->serviceManager().size(), 10u);
}

TEST_F(GlobalContextImplTest, AReloadReachesEveryServiceOnce) {
    const auto context = make({}, {});
    auto& services = context->serviceManager();
    const auto a = std::make_shared<CountingService>();
    const auto b = std::make_shared<DerivedCountingService>();
    // The two are filed under different types, so neither replaces the other. They join after
    // make(), which shows that a reload goes over the registry as it is at that time.
    services.registerService(a);
    services.registerService(b);

    // The text under the starting configuration is the measure for both checks below: the same
    // after the file alone is reloaded, different once the services are reloaded too.
    const auto before = context->metrics()->formatSize(123456);
    folder.write("config/conf.nodra", "behavior {\n    sizeFormat: \"bytes\"\n}\n");
    context->configurationManager().reload();
    EXPECT_EQ(context->metrics()->formatSize(123456), before); // formats are read on the service's reload

    context->reloadServices();
    EXPECT_EQ(a->reloads, 1);
    EXPECT_EQ(b->reloads, 1);
    EXPECT_NE(context->metrics()->formatSize(123456), before);
}

TEST(CorePluginTest, ListsOnlyCoreComponentsAsExtensionsWithTheActionsFirst) {
    const CorePlugin plugin({});
    EXPECT_EQ(plugin.name(), "Tovra Core");
    EXPECT_EQ(plugin.url(), "");
    const auto components = plugin.components();
    // An empty list would pass the loop without a single check, and front() below needs at least
    // one component.
    ASSERT_FALSE(components.empty());
    for (const auto& component : components) {
        const auto extension = extensionOf(component);
        // Must stop the test on null, since the message of the next check reads the extension's
        // description.
        ASSERT_NE(extension, nullptr);
        EXPECT_NE(dynamic_cast<const CoreComponent*>(extension.get()), nullptr) << extension->description();
    }
    EXPECT_NE(std::dynamic_pointer_cast<ActionProvider>(extensionOf(components.front())), nullptr);
    // The plug-in carries the core mark itself, which puts it in the first group when
    // ExtensionService sorts.
    EXPECT_NE(dynamic_cast<const CoreComponent*>(&plugin), nullptr);
}

} // namespace tovra::test
