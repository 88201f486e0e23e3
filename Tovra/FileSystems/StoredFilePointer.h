#pragma once

#include "TovraApi/FileModel/FilePointer.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tovra {

class ExtensionLookup;

// A file pointer in its stored form: the id of the file-system provider that serialised the file, that
// provider's bytes, and the path (to show the location without resolving it). Resolving asks the first
// registered provider with that id; a plug-in that is gone, or bytes it no longer reads, give nothing.
class StoredFilePointer final : public FilePointer {
public:
    StoredFilePointer(std::string providerId, std::vector<std::uint8_t> data, Path path,
                      std::shared_ptr<const ExtensionLookup> extensions);

    const std::string& providerId() const { return m_providerId; }
    const std::vector<std::uint8_t>& data() const { return m_data; }

    // True exactly for the local file system's provider, "core.local".
    bool isLocal() const override { return m_providerId == "core.local"; }
    Path path() const override { return m_path; }
    // The id and bytes as stored; never nothing.
    std::optional<SerializedFilePointer> serialize() const override;
    std::optional<File> deserialize() const override;

private:
    std::string m_providerId;
    std::vector<std::uint8_t> m_data;
    Path m_path;
    std::shared_ptr<const ExtensionLookup> m_extensions;
};

} // namespace tovra
