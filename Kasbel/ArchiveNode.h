#pragma once

#include "TovraApi/FileModel/MutableFileNode.h"
#include "TovraApi/FileModel/StatFileMetadata.h"

#include <cstdint>
#include <optional>
#include <string>

namespace kasbel {

// One node of an archive's entry tree; also the metadata of the files listed from it.
class ArchiveNode final : public tovra::MutableFileNode<ArchiveNode>, public tovra::StatFileMetadata {
public:
    // The entry's number in header order, from 1; 0 for the root and for folders only implied by paths.
    std::uint64_t entryIndex = 0;
    // Where the node comes in the archive: the smallest entry number of it and everything below it (0 for
    // none), so that a walk in this order reads the archive front to back where its folders are grouped.
    std::uint64_t orderIndex = 0;
    std::int64_t entrySize = 0;
    std::uint16_t entryMode = 0;
    std::int64_t dateCreated = 0;
    std::int64_t dateModified = 0;
    // A symbolic link's text as stored.
    std::optional<std::string> resolvedPath;
    // A hard link whose entry was found: the path of the entry whose data it streams.
    std::optional<std::string> dataPath;

    bool isFolder() const;
    bool isSymbolicLink() const;
    std::uint64_t index() const { return orderIndex; }
    // A folder that only the paths below it imply, with this node's dates.
    ArchiveNode makeFolder() const;

    std::uint16_t mode() const override { return entryMode; }
    std::int64_t size() const override { return entrySize; }
};

} // namespace kasbel
