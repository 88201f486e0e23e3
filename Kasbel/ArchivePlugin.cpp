/*
 * Stores the contributor as a shared pointer to tovra::Extension, since any_cast matches exact
 * types.
 */
#include "Kasbel/ArchivePlugin.h"

#include "Kasbel/ArchiveFileSystemContributor.h"

namespace kasbel {

ArchivePlugin::ArchivePlugin()
    : m_components{std::shared_ptr<tovra::Extension>(std::make_shared<ArchiveFileSystemContributor>())} {}

} // namespace kasbel
