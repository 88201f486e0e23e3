#pragma once

#include "Ostrel/values/Bytes.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ostrel {

// A text encoding by numeric identifier. Scripts pass these numbers; the table is fixed here:
//
//   1 ASCII            3 EUC-JP          4 UTF-8          5 ISO Latin-1     8 Shift JIS
//   9 ISO Latin-2     10 UTF-16 (BOM)   11 Windows-1251  12 Windows-1252   13 Windows-1253
//  14 Windows-1254    15 Windows-1250   21 ISO-2022-JP   30 Mac OS Roman
//  0x90000100 UTF-16BE    0x94000100 UTF-16LE    0x8c000100 UTF-32 (BOM)
//  0x98000100 UTF-32BE    0x9c000100 UTF-32LE
//
// Any other number is a valid identifier of an unknown encoding: it crosses Lua unchanged, but converts
// nothing. Conversions go through ICU and are strict: a byte sequence that is not valid in the encoding,
// or a text that the encoding cannot represent, gives nothing (never a lossy result).
// UTF-16 (10) and UTF-32 reading honour a byte-order mark and assume big-endian without one; writing puts
// a byte-order mark and big-endian units.
class TextEncoding {
public:
    constexpr explicit TextEncoding(std::uint64_t identifier) : m_identifier(identifier) {}

    static const TextEncoding ascii;
    static const TextEncoding japaneseEUC;
    static const TextEncoding utf8;
    static const TextEncoding isoLatin1;
    static const TextEncoding shiftJIS;
    static const TextEncoding isoLatin2;
    static const TextEncoding utf16;
    static const TextEncoding windowsCP1251;
    static const TextEncoding windowsCP1252;
    static const TextEncoding windowsCP1253;
    static const TextEncoding windowsCP1254;
    static const TextEncoding windowsCP1250;
    static const TextEncoding iso2022JP;
    static const TextEncoding macOSRoman;
    static const TextEncoding utf16BigEndian;
    static const TextEncoding utf16LittleEndian;
    static const TextEncoding utf32;
    static const TextEncoding utf32BigEndian;
    static const TextEncoding utf32LittleEndian;

    constexpr std::uint64_t identifier() const { return m_identifier; }
    bool isKnown() const;
    // Display name ("Unicode (UTF-8)", "Western (Windows Latin 1)"), or "Unknown encoding <n>".
    std::string name() const;

    // Bytes in this encoding → UTF-8 text.
    std::optional<std::string> decode(std::string_view bytes) const;
    std::optional<std::string> decode(const Bytes& bytes) const { return decode(bytes.view()); }
    // UTF-8 text → bytes in this encoding. Ill-formed UTF-8 input gives nothing.
    std::optional<Bytes> encode(std::string_view text) const;

    bool operator==(const TextEncoding&) const = default;

private:
    std::uint64_t m_identifier;
};

inline constexpr TextEncoding TextEncoding::ascii{1};
inline constexpr TextEncoding TextEncoding::japaneseEUC{3};
inline constexpr TextEncoding TextEncoding::utf8{4};
inline constexpr TextEncoding TextEncoding::isoLatin1{5};
inline constexpr TextEncoding TextEncoding::shiftJIS{8};
inline constexpr TextEncoding TextEncoding::isoLatin2{9};
inline constexpr TextEncoding TextEncoding::utf16{10};
inline constexpr TextEncoding TextEncoding::windowsCP1251{11};
inline constexpr TextEncoding TextEncoding::windowsCP1252{12};
inline constexpr TextEncoding TextEncoding::windowsCP1253{13};
inline constexpr TextEncoding TextEncoding::windowsCP1254{14};
inline constexpr TextEncoding TextEncoding::windowsCP1250{15};
inline constexpr TextEncoding TextEncoding::iso2022JP{21};
inline constexpr TextEncoding TextEncoding::macOSRoman{30};
inline constexpr TextEncoding TextEncoding::utf16BigEndian{0x90000100};
inline constexpr TextEncoding TextEncoding::utf16LittleEndian{0x94000100};
inline constexpr TextEncoding TextEncoding::utf32{0x8c000100};
inline constexpr TextEncoding TextEncoding::utf32BigEndian{0x98000100};
inline constexpr TextEncoding TextEncoding::utf32LittleEndian{0x9c000100};

} // namespace ostrel
