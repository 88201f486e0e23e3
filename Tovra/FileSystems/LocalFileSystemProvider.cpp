/*
 * Converts a local file to the raw bytes of its path and back, letting the held file system make
 * the File once the bytes have passed the check.
 */
#include "Tovra/FileSystems/LocalFileSystemProvider.h"

#include <algorithm>

namespace tovra {

std::optional<std::vector<std::uint8_t>> LocalFileSystemProvider::serialize(const File& file) {
    const std::string& bytes = file.path().rawValue();
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

std::optional<File> LocalFileSystemProvider::deserialize(std::span<const std::uint8_t> data) {
    // The empty test comes first because front() on an empty span is undefined.
    if (data.empty() || data.front() != '/' || std::find(data.begin(), data.end(), 0) != data.end())
        return std::nullopt;
    const std::string text(data.begin(), data.end());
    return m_fileSystem->get(Path::get(text));
}

} // namespace tovra
