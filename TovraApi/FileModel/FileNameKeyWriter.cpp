/*
 * Turns file names into byte strings that can be compared directly, either appended to one growing
 * buffer or built alone in a scratch buffer. Both ways take the same path: a name with non-ASCII
 * bytes is folded first, room for the longest possible key is made, and write() then fills it
 * without checking bounds. The folder, its cache and both buffers change without a lock, so one
 * writer must not be used by two threads at once.
 */
#include "TovraApi/FileModel/FileNameKeyWriter.h"

#include "Platform/Memory/HugePages.h"
#include "Platform/Text/Ascii.h"
#include "Platform/Text/Text.h"
#include "Platform/Text/Utf8.h"

#include <algorithm>
#include <functional>
#include <string>
#include <unordered_map>

namespace tovra::Internal {

// Folds names for their keys: NFD(caseFold(NFD(name))). Folding and decomposition never reach
// across an ASCII character, so a name folds run by run of non-ASCII bytes, and the few runs a folder
// has (accented letters) are folded once and remembered.
class FileNameKeyWriter::Folder {
public:
    // The folded name; ASCII letters keep their case (the key lowers them). Valid until the next call.
    std::string_view fold(std::string_view name) {
        m_folded.clear();
        std::size_t i = 0;
        while (i < name.size()) {
            auto end = i;
            while (end < name.size() && static_cast<unsigned char>(name[end]) < 0x80)
                ++end;
            m_folded.append(name.substr(i, end - i));
            i = end;
            while (end < name.size() && static_cast<unsigned char>(name[end]) >= 0x80)
                ++end;
            // The run is empty when the name ends in ASCII. The folded view is copied at once
            // because it may point into m_uncached, which the next uncached run overwrites.
            if (end > i)
                m_folded.append(foldedRun(name.substr(i, end - i)));
            i = end;
        }
        return m_folded;
    }

private:
    static constexpr std::size_t kMaxRuns = 4096;
    static constexpr std::size_t kMaxRunSize = 32;

    // With the transparent std::equal_to<>, this lets find() take a string_view without building a
    // std::string for each look-up.
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
    };

    // CJK unified ideographs (extension A and the main block) neither decompose, nor fold, nor combine.
    static bool isIdeographs(std::string_view run) {
        // Code points of both ranges take three bytes each in UTF-8, so any other size rules the
        // run out before decoding.
        if (run.size() % 3 != 0)
            return false;
        for (std::size_t i = 0; i < run.size(); i += 3) {
            if (platform::text::utf8SequenceLength(run, i) != 3)
                return false;
            const auto c = platform::text::utf8Decode(run, i, 3);
            if (!((c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF)))
                return false;
        }
        return true;
    }

    std::string_view foldedRun(std::string_view run) {
        if (isIdeographs(run))
            return run;
        if (const auto found = m_runs.find(run); found != m_runs.end())
            return found->second;
        m_uncached = platform::text::nfd(platform::text::caseFolded(platform::text::nfd(run)));
        // Long runs, and new ones met once the cache is full, are folded again each time; this
        // bounds the cache, which never evicts.
        if (run.size() > kMaxRunSize || m_runs.size() >= kMaxRuns)
            return m_uncached;
        return m_runs.emplace(std::string(run), std::move(m_uncached)).first->second;
    }

    std::unordered_map<std::string, std::string, Hash, std::equal_to<>> m_runs;
    std::string m_uncached;
    std::string m_folded;
};

FileNameKeyWriter::FileNameKeyWriter(std::size_t expectedBytes)
    : m_keys(std::make_unique_for_overwrite<char[]>(expectedBytes)), m_capacity(expectedBytes),
      m_folder(std::make_unique<Folder>()) {
    platform::adviseHugePages(m_keys.get(), m_capacity);
}

FileNameKeyWriter::~FileNameKeyWriter() = default;

std::pair<std::uint32_t, std::uint32_t> FileNameKeyWriter::append(std::string_view name) {
    if (!platform::text::isAsciiText(name))
        name = m_folder->fold(name);
    // Room must be made before the output pointer is taken, since grow() replaces the buffer.
    if (m_capacity - m_used < keyCapacity(name))
        grow(m_used + keyCapacity(name));
    const auto offset = m_used;
    bool changed = false;
    m_used = static_cast<std::size_t>(write(name, m_keys.get() + m_used, changed) - m_keys.get());
    return {static_cast<std::uint32_t>(offset), static_cast<std::uint32_t>(m_used - offset)};
}

std::string_view FileNameKeyWriter::key(std::string_view name, bool* spellsName) {
    const bool ascii = platform::text::isAsciiText(name);
    if (!ascii)
        name = m_folder->fold(name);
    // m_key only grows and keeps its size between calls, so the key's end comes from write(), not
    // from m_key.size().
    if (m_key.size() < keyCapacity(name))
        m_key.resize(std::max(keyCapacity(name), 2 * m_key.size()));
    bool changed = false;
    const char* end = write(name, m_key.data(), changed);
    // Folding does not report through changed, so a non-ASCII name never counts as spelled by its
    // key.
    if (spellsName)
        *spellsName = ascii && !changed;
    return std::string_view(m_key.data(), static_cast<std::size_t>(end - m_key.data()));
}

char* FileNameKeyWriter::write(std::string_view name, char* out, bool& changed) {
    const auto isDigit = [&](std::size_t at) {
        return at < name.size() && name[at] >= '0' && name[at] <= '9';
    };
    std::size_t i = 0;
    while (i < name.size()) {
        const auto c = static_cast<unsigned char>(name[i]);
        if (c >= '0' && c <= '9') {
            // Stops at the run's last digit: "007" leaves "7", and "000" leaves one "0".
            while (name[i] == '0' && isDigit(i + 1)) {
                ++i;
                changed = true;
            }
            auto end = i;
            while (isDigit(end))
                ++end;
            // The length goes before the digits, high byte first, so fewer digits sort first: "9"
            // gives length 1 and "10" length 2, which puts 9 before 10. A run of 300 digits writes
            // 1 and 44.
            std::size_t length = end - i;
            // Zero is written as length 0 with no digits, which sorts it before "1" with length 1.
            if (length == 1 && name[i] == '0')
                length = 0;
            *out++ = '0';
            *out++ = static_cast<char>(length >> 8);
            *out++ = static_cast<char>(length & 0xff);
            std::memcpy(out, name.data() + end - length, length);
            out += length;
            i = end;
        } else if (platform::text::isAsciiUpper(static_cast<char>(c))) {
            *out++ = platform::text::asciiLower(static_cast<char>(c));
            changed = true;
            ++i;
        } else if (c < 0x80) {
            *out++ = static_cast<char>(c);
            ++i;
        } else if (const auto length = platform::text::utf8SequenceLength(name, i)) {
            std::memcpy(out, name.data() + i, length);
            out += length;
            i += length;
        } else {
            *out++ = static_cast<char>(0xf8);
            *out++ = static_cast<char>(c);
            ++i;
        }
    }
    return out;
}

// Offsets given by append() stay right after the move, but views from keys() do not. Taking at
// least `needed` also covers a capacity of 0, which doubling alone would never raise.
void FileNameKeyWriter::grow(std::size_t needed) {
    const auto capacity = std::max(2 * m_capacity, needed);
    auto keys = std::make_unique_for_overwrite<char[]>(capacity);
    platform::adviseHugePages(keys.get(), capacity);
    std::memcpy(keys.get(), m_keys.get(), m_used);
    m_keys = std::move(keys);
    m_capacity = capacity;
}

} // namespace tovra::Internal
