/*
 * Unwraps plug-in list entries. A pointer any_cast matches the exact stored type, so a Plugin
 * pointer needs its own try.
 */
#include "Tovra/Plugins/PluginSource.h"

#include "TovraApi/Plugins/Plugin.h"

namespace tovra {

std::shared_ptr<Extension> extensionOf(const std::any& entry) {
    if (const auto* extension = std::any_cast<std::shared_ptr<Extension>>(&entry))
        return *extension;
    if (const auto* plugin = std::any_cast<std::shared_ptr<Plugin>>(&entry))
        return *plugin;
    return nullptr;
}

} // namespace tovra
