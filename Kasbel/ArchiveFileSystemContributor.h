#pragma once

#include "TovraApi/Core/InternalComponent.h"
#include "TovraApi/FileModel/CachedFile.h"
#include "TovraApi/FileModel/FileSystemContributor.h"

#include <map>
#include <string>

namespace kasbel {

// Offers the archives of its extension table as "Show Archive Contents" and opens their local copies as
// ArchiveFileSystems.
class ArchiveFileSystemContributor final : public tovra::FileSystemContributor,
                                           public tovra::InternalComponent {
public:
    static constexpr const char* kGenericFormatName = "Generic Archive";

    // Lower-case extension ("tar.gz") to format name.
    static const std::map<std::string, std::string>& formats();

    std::string title() const override { return "Show Archive Contents"; }
    std::optional<tovra::Icon> icon() const override { return tovra::Icon::themeName("application-zip"); }
    tovra::FileSystemContributorKind kind() const override {
        return tovra::FileSystemContributorKind::archive;
    }
    bool canOpen(const tovra::File& file) override;
    std::string formatName(const tovra::File& file) override;
    // Throws the reader's error when the local copy is no archive it can read.
    std::shared_ptr<tovra::FileSystem> open(const tovra::CachedFile& file) override;
    using tovra::FileSystemContributor::open;
};

} // namespace kasbel
