#pragma once

#include <any>
#include <memory>
#include <vector>

namespace tovra {

class Extension;
class GlobalContext;

// Where the global context gets plug-ins from: the Lua plug-ins of the configuration folder, or the native
// ones (the built-in plug-in and shared-object plug-ins).
class PluginSource {
public:
    virtual ~PluginSource() = default;

    // Loads the plug-ins once, for the context (the framework is initialised by then). The answer lists
    // each plug-in, in loading order, followed by its components: values of any type. The context keeps
    // the ones that are extensions (see extensionOf) and drops the others. A plug-in that fails is left
    // out (and logged); loading as a whole does not fail.
    virtual std::vector<std::any> loadPlugins(GlobalContext& context) = 0;
};

// The extension an entry of a plug-in list holds: a std::shared_ptr<Extension> or std::shared_ptr<Plugin>;
// null for anything else.
std::shared_ptr<Extension> extensionOf(const std::any& entry);

} // namespace tovra
