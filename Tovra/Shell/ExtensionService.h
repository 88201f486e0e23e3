#pragma once

#include "Tovra/UI/ExtensionLookup.h"
#include "TovraApi/Plugins/Service.h"

#include <memory>
#include <unordered_map>
#include <vector>

namespace tovra {

class ActionProvider;
class Compressor;
class ConfigurationKeyProvider;
class ContextMenuItemProvider;
class FileSystemContributor;
class FileSystemProvider;
class GlobalContext;
class ListModelHandler;
class OpenWithHandlerContributor;
class PaneTerminalProvider;

// The extensions of every plug-in, grouped by extension point. Within a point the built-in plug-in's
// components (CoreComponent) come first, then the other internal components, then the rest; within each
// of the three groups in the order of their description(), extensions that tie keeping their order of
// arrival. Registered as a service.
class ExtensionService final : public Service, public ExtensionLookup {
public:
    explicit ExtensionService(const std::vector<std::shared_ptr<Extension>>& extensions);

    void reloadConfiguration() override {}

    // The ordered list of one point; empty when the point has none.
    std::vector<std::shared_ptr<Extension>> extensions(ExtensionType point) const override;

    std::vector<std::shared_ptr<FileSystemContributor>> fileSystemContributors() const;
    std::vector<std::shared_ptr<FileSystemProvider>> fileSystemProviders() const;
    std::vector<std::shared_ptr<PaneTerminalProvider>> paneTerminalProviders() const;
    std::vector<std::shared_ptr<ListModelHandler>> listModelHandlers() const;
    std::vector<std::shared_ptr<OpenWithHandlerContributor>> openWithHandlerContributors() const;
    std::vector<std::shared_ptr<ContextMenuItemProvider>> contextMenuItemProviders() const;
    std::vector<std::shared_ptr<Compressor>> compressors() const;
    std::vector<std::shared_ptr<ActionProvider>> actionProviders() const;
    std::vector<std::shared_ptr<ConfigurationKeyProvider>> configurationKeyProviders() const;

    // The context's registry; a context without one stops the process.
    static std::shared_ptr<ExtensionService> of(const GlobalContext& context);

private:
    std::unordered_map<ExtensionType, std::vector<std::shared_ptr<Extension>>> m_extensions;
};

} // namespace tovra
