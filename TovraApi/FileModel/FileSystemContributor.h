#pragma once

#include "TovraApi/Core/Extension.h"
#include "TovraApi/FileModel/CachedFile.h"
#include "TovraApi/FileModel/File.h"
#include "TovraApi/FileModel/FileSystemContributorKind.h"
#include "TovraApi/FileModel/Icon.h"

#include <memory>
#include <optional>
#include <string>

namespace tovra {

class FileSystem;

// Recognises files (such as archives) and opens them as file systems.
class FileSystemContributor : public Extension {
public:
    ExtensionType extensionType() const override { return extensionTypeOf<FileSystemContributor>(); }

    // The command it offers ("Show Archive Contents").
    virtual std::string title() const = 0;
    virtual std::optional<Icon> icon() const { return std::nullopt; }
    virtual FileSystemContributorKind kind() const = 0;
    virtual bool canOpen(const File& file) = 0;
    // Names the file's format.
    virtual std::string formatName(const File& file) = 0;
    // A new file system presenting the file's content: its parent is file.original, and it reads
    // file.local, the local copy. Throws TovraError.
    virtual std::shared_ptr<FileSystem> open(const CachedFile& file) = 0;
    // The same for a file that is local already.
    std::shared_ptr<FileSystem> open(const File& file) { return open(CachedFile{file, file}); }
};

} // namespace tovra
