#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace tovra::Internal {

// Sort keys of file names, back to back in one buffer: bytes whose order is the order of file-name
// comparison (compareFileNameText) up to letter case and leading zeros. Names with equal keys are ordered
// by the full comparison.
class FileNameKeyWriter {
public:
    // expectedBytes: about the names' size (most keys are as long as their names).
    explicit FileNameKeyWriter(std::size_t expectedBytes);
    ~FileNameKeyWriter();
    FileNameKeyWriter(const FileNameKeyWriter&) = delete;
    FileNameKeyWriter& operator=(const FileNameKeyWriter&) = delete;

    // Appends the name's key and gives its offset and size. The folded name is written element by
    // element: a code point as UTF-8 (whose byte order is code point order), a run of ASCII digits as the
    // byte "0" (between "/" and ":", where such runs sort) followed by the run's length and digits without
    // leading zeros, an invalid byte as 0xF8 (above every UTF-8 lead byte) and itself.
    std::pair<std::uint32_t, std::uint32_t> append(std::string_view name);
    // The name's key alone, kept apart from keys(): valid until the next call. spellsName (if given) tells
    // whether the name can be read back from the key (ASCII without capitals or leading zeros): names
    // whose keys are equal and both spell them are equal.
    std::string_view key(std::string_view name, bool* spellsName = nullptr);

    std::string_view keys() const { return std::string_view(m_keys.get(), m_used); }

    // Eight bytes of a key from `at`, big-endian, zeros after its end.
    static std::uint64_t chunk(std::string_view key, std::size_t at) {
        if (at >= key.size())
            return 0;
        const auto* bytes = reinterpret_cast<const unsigned char*>(key.data()) + at;
        const auto length = std::min<std::size_t>(8, key.size() - at);
        std::uint64_t value = 0;
        if (length == 8) {
            std::memcpy(&value, bytes, 8);
            if constexpr (std::endian::native == std::endian::little)
                value = __builtin_bswap64(value);
            return value;
        }
        for (std::size_t i = 0; i < length; ++i)
            value = (value << 8) | bytes[i];
        return value << 8 * (8 - length);
    }

private:
    class Folder;

    // Writes the key of a folded name from `out`, which has room for keyCapacity(name) bytes; gives its
    // end. Sets changed if a capital was lowered or a leading zero left out.
    static char* write(std::string_view folded, char* out, bool& changed);
    // The most bytes a folded name's key takes: three per byte, and four for a lone digit.
    static std::size_t keyCapacity(std::string_view folded) { return 3 * folded.size() + 1; }
    void grow(std::size_t needed);

    std::unique_ptr<char[]> m_keys;
    std::size_t m_capacity;
    std::size_t m_used = 0;
    std::unique_ptr<Folder> m_folder;
    std::string m_key;
};

} // namespace tovra::Internal
