/*
 * Both methods ask the held file's file system, and serialising goes one step further, to the
 * provider behind it.
 */
#include "TovraApi/FileModel/ResolvedFilePointer.h"

#include "TovraApi/FileModel/FileSystem.h"
#include "TovraApi/FileModel/FileSystemProvider.h"

namespace tovra {

bool ResolvedFilePointer::isLocal() const {
    return file.fileSystem()->isLocal();
}

std::optional<SerializedFilePointer> ResolvedFilePointer::serialize() const {
    const auto provider = file.fileSystem()->provider();
    if (!provider)
        return std::nullopt;
    auto data = provider->serialize(file);
    // A refusal ends here, so no result carries an id without data.
    if (!data)
        return std::nullopt;
    return SerializedFilePointer{provider->id(), std::move(*data)};
}

} // namespace tovra
