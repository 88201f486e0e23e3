/*
 * Keeps a file as a provider's id and bytes and turns it back by searching the registered
 * providers at each call.
 */
#include "Tovra/FileSystems/StoredFilePointer.h"

#include "Tovra/UI/ExtensionLookup.h"
#include "TovraApi/FileModel/FileSystemProvider.h"

namespace tovra {

StoredFilePointer::StoredFilePointer(std::string providerId, std::vector<std::uint8_t> data, Path path,
                                     std::shared_ptr<const ExtensionLookup> extensions)
    : m_providerId(std::move(providerId)), m_data(std::move(data)), m_path(std::move(path)),
      m_extensions(std::move(extensions)) {}

std::optional<SerializedFilePointer> StoredFilePointer::serialize() const {
    return SerializedFilePointer{m_providerId, m_data};
}

std::optional<File> StoredFilePointer::deserialize() const {
    // Without a look-up the pointer can still be stored, but not resolved.
    if (!m_extensions)
        return std::nullopt;
    for (const auto& provider : m_extensions->extensionsOf<FileSystemProvider>()) {
        // The first match decides: an empty answer from it is returned as it is.
        if (provider->id() == m_providerId)
            return provider->deserialize(m_data);
    }
    return std::nullopt;
}

} // namespace tovra
