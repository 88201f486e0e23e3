/*
 * Describes the plug-in to its host and hands out copies of a component list filled at
 * construction.
 */
#pragma once

#include "TovraApi/Core/InternalComponent.h"
#include "TovraApi/Plugins/Plugin.h"

namespace kasbel {

// The plug-in object of Kasbel.plugin: one ArchiveFileSystemContributor.
class ArchivePlugin final : public tovra::Plugin, public tovra::InternalComponent {
public:
    ArchivePlugin();

    std::string name() const override { return "Archive VFS Plugin"; }
    std::string author() const override { return "The Tovra developers"; }
    std::string email() const override { return "tovra@dovel.org"; }
    std::string url() const override { return {}; }
    std::vector<std::any> components() const override { return m_components; }

private:
    // Each element holds a shared pointer to tovra::Extension; another pointer type would make
    // that any_cast fail.
    std::vector<std::any> m_components;
};

} // namespace kasbel
