/*
 * Sorts the plug-ins' extensions into one ordered list per extension point, once, in the
 * constructor. Lookups afterwards only copy a finished list, and the typed accessors are the same
 * lookup with the element type fixed. As the lists are not changed after construction, the service
 * takes no lock; a different set of extensions needs a new service.
 */
#include "Tovra/Shell/ExtensionService.h"

#include "TovraApi/Configuration/ConfigurationKeyProvider.h"
#include "TovraApi/Core/CoreComponent.h"
#include "TovraApi/FileModel/Compressor.h"
#include "TovraApi/FileModel/FileSystemContributor.h"
#include "TovraApi/FileModel/FileSystemProvider.h"
#include "TovraApi/Plugins/GlobalContext.h"
#include "TovraApi/UI/ActionProvider.h"
#include "TovraApi/UI/ContextMenuItemProvider.h"
#include "TovraApi/UI/ListModelHandler.h"
#include "TovraApi/UI/OpenWithHandlerContributor.h"
#include "TovraApi/UI/PaneTerminalProvider.h"

#include <algorithm>
#include <string>

namespace tovra {

namespace {

// 0 for a core component, 1 for another internal one, 2 for the rest.
int rank(const Extension& extension) {
    // Tested first, so that a component which is both core and internal ranks 0.
    if (dynamic_cast<const CoreComponent*>(&extension))
        return 0;
    if (dynamic_cast<const InternalComponent*>(&extension))
        return 1;
    return 2;
}

} // namespace

ExtensionService::ExtensionService(const std::vector<std::shared_ptr<Extension>>& extensions) {
    for (const auto& extension : extensions) {
        // Null entries are dropped here, which lets the sorting below dereference freely.
        if (extension)
            m_extensions[extension->extensionType()].push_back(extension);
    }
    // With a core "Zip", an internal "Beta" and two others, "Able" and "Cat", the order becomes
    // Zip, Beta, Able, Cat: the rank decides before the description does.
    for (auto& [point, list] : m_extensions) {
        // Descriptions are computed once per extension, not once per comparison.
        struct Entry {
            int rank;
            std::string description;
            std::shared_ptr<Extension> extension;
        };
        std::vector<Entry> entries;
        entries.reserve(list.size());
        // Braced initializers are evaluated left to right, so rank and description are read before
        // the pointer is moved away. Reordering the fields of Entry would break this.
        for (auto& extension : list)
            entries.push_back({rank(*extension), extension->description(), std::move(extension)});
        // The sort must be stable: equal rank and description keep the order in which the plug-ins
        // were loaded.
        std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
            if (a.rank != b.rank)
                return a.rank < b.rank;
            return a.description < b.description;
        });
        // The list holds only moved-from pointers by now; it is emptied and refilled in sorted
        // order.
        list.clear();
        for (auto& entry : entries)
            list.push_back(std::move(entry.extension));
    }
}

std::vector<std::shared_ptr<Extension>> ExtensionService::extensions(ExtensionType point) const {
    // Uses find() because operator[] would insert an empty list, which a const method cannot do.
    const auto found = m_extensions.find(point);
    return found == m_extensions.end() ? std::vector<std::shared_ptr<Extension>>() : found->second;
}

std::vector<std::shared_ptr<FileSystemContributor>> ExtensionService::fileSystemContributors() const {
    return extensionsOf<FileSystemContributor>();
}

std::vector<std::shared_ptr<FileSystemProvider>> ExtensionService::fileSystemProviders() const {
    return extensionsOf<FileSystemProvider>();
}

std::vector<std::shared_ptr<PaneTerminalProvider>> ExtensionService::paneTerminalProviders() const {
    return extensionsOf<PaneTerminalProvider>();
}

std::vector<std::shared_ptr<ListModelHandler>> ExtensionService::listModelHandlers() const {
    return extensionsOf<ListModelHandler>();
}

std::vector<std::shared_ptr<OpenWithHandlerContributor>>
ExtensionService::openWithHandlerContributors() const {
    return extensionsOf<OpenWithHandlerContributor>();
}

std::vector<std::shared_ptr<ContextMenuItemProvider>> ExtensionService::contextMenuItemProviders() const {
    return extensionsOf<ContextMenuItemProvider>();
}

std::vector<std::shared_ptr<Compressor>> ExtensionService::compressors() const {
    return extensionsOf<Compressor>();
}

std::vector<std::shared_ptr<ActionProvider>> ExtensionService::actionProviders() const {
    return extensionsOf<ActionProvider>();
}

std::vector<std::shared_ptr<ConfigurationKeyProvider>> ExtensionService::configurationKeyProviders() const {
    return extensionsOf<ConfigurationKeyProvider>();
}

// For callers that cannot go on without the registry; those that can use findService() and test
// for null.
std::shared_ptr<ExtensionService> ExtensionService::of(const GlobalContext& context) {
    return context.getService<ExtensionService>();
}

} // namespace tovra
