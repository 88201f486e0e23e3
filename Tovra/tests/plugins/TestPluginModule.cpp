// Test modules for the native plug-in loader, one per TEST_MODULE_* definition.
#include "TovraApi/Plugins/NativePluginModule.h"
#include "TovraApi/Plugins/Plugin.h"

#include <cstdlib>
#include <stdexcept>

namespace {

// Extends tovra::Extension directly and not tovra::Plugin, so the TEST_MODULE_NOT_PLUGIN build can
// hand the loader an extension of the wrong kind.
class TestComponent final : public tovra::Extension {
public:
    tovra::ExtensionType extensionType() const override { return tovra::extensionTypeOf<TestComponent>(); }
};

class GoodPlugin final : public tovra::Plugin {
public:
    std::string name() const override { return "Good"; }
    std::string author() const override { return "Tests"; }
    std::vector<std::any> components() const override {
        // Elements are cast to the base pointer before they go into std::any, because any_cast
        // matches the exact stored type: a shared_ptr<TestComponent> would not be found by a cast
        // to shared_ptr<Extension>.
        return {std::shared_ptr<tovra::Extension>(std::make_shared<TestComponent>()),
                std::shared_ptr<tovra::Extension>(std::make_shared<TestComponent>())};
    }
};

} // namespace

#if defined(TEST_MODULE_GOOD)
TOVRA_NATIVE_PLUGIN(GoodPlugin)
#elif defined(TEST_MODULE_NO_FACTORY)
TOVRA_NATIVE_PLUGIN_TAG(TOVRA_NATIVE_PLUGIN_ABI_TAG)
#elif defined(TEST_MODULE_OTHER_TAG) || defined(TEST_MODULE_NO_TAG)
#if defined(TEST_MODULE_OTHER_TAG)
TOVRA_NATIVE_PLUGIN_TAG("tovra-api 1.0; another compiler; another library")
#endif
// Nothing of a module built for another interface may run, not even its static constructors.
namespace {
// The comma expression calls abort() while the module's statics are initialised, so merely loading
// the module ends the test process.
[[maybe_unused]] const bool ranAtLoad = (std::abort(), true);
} // namespace
// Written out by hand instead of through the macro; C linkage and default visibility keep the
// symbol findable by its plain name.
extern "C" __attribute__((visibility("default"))) void
tovraNativePluginCreate(std::shared_ptr<tovra::Extension>*) {
    std::abort();
}
#elif defined(TEST_MODULE_NOT_PLUGIN)
TOVRA_NATIVE_PLUGIN(TestComponent)
#elif defined(TEST_MODULE_THROWS)
namespace {
class ThrowingPlugin final : public tovra::Plugin {
public:
    // Throws before an instance exists, so creating the plug-in fails rather than using it.
    ThrowingPlugin() { throw std::runtime_error("the factory failed"); }
    std::string name() const override { return "Throwing"; }
    std::string author() const override { return "Tests"; }
};
} // namespace
TOVRA_NATIVE_PLUGIN(ThrowingPlugin)
#endif
