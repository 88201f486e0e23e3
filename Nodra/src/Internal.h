#pragma once

#include "Nodra/Nodra.h"
#include "Platform/Text/Hex.h"
#include "Platform/Text/Utf8.h"

#include <array>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace nodra::detail {

constexpr std::uint32_t none = UINT32_MAX;
constexpr std::size_t maxDepth = 256;

// A parsed text, shared by the containers and key nodes parsed from it.
struct Source {
    explicit Source(std::string_view text);

    std::string text;
    // The line ending that edits write: the text's first one, "\n" when it has none.
    std::string_view lineEnding = "\n";
    // The text is JSON (Parser::json()): edits keep it JSON.
    bool json = false;

    // Line and column of a byte offset (clamped to the text).
    TextPosition position(std::size_t offset) const;
    TextRange range(std::size_t begin, std::size_t end) const { return {position(begin), position(end)}; }
    // Offset of the start of the line holding `offset`.
    std::size_t lineStart(std::size_t offset) const;
    // The spaces and tabs that begin the line holding `offset`.
    std::string_view lineIndent(std::size_t offset) const;
    // The indentation step the text uses (its first indented line), "    " when it has none.
    const std::string& indentUnit() const;

private:
    const std::vector<std::uint32_t>& lineStarts() const;
    // Code points before `offset`, through counts kept per block of the text (columns on long lines stay
    // cheap).
    std::size_t codePointsBefore(std::size_t offset) const;
    mutable std::once_flag linesOnce_;
    mutable std::vector<std::uint32_t> lineStarts_;
    mutable std::vector<std::uint32_t> blockCodePoints_; // code points before each block of blockSize bytes
    mutable std::once_flag unitOnce_;
    mutable std::string unit_;
};

// Private state of the values, for the parser and the renderer.
struct Access {
    static void setSpan(NodraValue& v, std::uint32_t begin, std::uint32_t end) {
        v.begin_ = begin;
        v.end_ = end;
    }
    static std::uint32_t begin(const NodraValue& v) { return v.begin_; }
    static std::uint32_t end(const NodraValue& v) { return v.end_; }

    static std::vector<NodraObject::Member>& members(NodraObject& o) { return o.members_; }
    static const std::vector<NodraObject::Member>& members(const NodraObject& o) { return o.members_; }
    static const std::vector<std::pair<std::uint32_t, std::uint32_t>>& removed(const NodraObject& o) {
        return o.removed_;
    }
    static const std::shared_ptr<const Source>& source(const NodraObject& o) { return o.source_; }
    static const std::shared_ptr<const Source>& source(const NodraArray& a) { return a.source_; }
    static const std::shared_ptr<const Source>& source(const NodraDocument& d) { return d.source_; }
    static std::uint32_t open(const NodraObject& o) { return o.open_; }
    static std::uint32_t close(const NodraObject& o) { return o.close_; }
    static std::uint32_t firstKey(const NodraObject& o) { return o.firstKey_; }

    // Parser: a container parsed from `source`.
    static void initParsed(NodraObject& o, std::shared_ptr<const Source> source, std::uint32_t open) {
        o.source_ = std::move(source);
        o.open_ = open;
    }
    static void setConfigRoot(NodraObject& o) { o.configRoot_ = true; }
    static void finishParsed(NodraObject& o, std::uint32_t close, std::uint32_t begin, std::uint32_t end);
    // Adds a parsed pair; gives the index of an earlier pair with the same key, or -1.
    static std::ptrdiff_t addParsedMember(NodraObject& o, NodraObject::Member&& member);
    static void setArraySource(NodraArray& a, std::shared_ptr<const Source> source) {
        a.source_ = std::move(source);
    }
    static std::vector<ValuePtr>& elements(NodraArray& a) { return a.elements_; }
};

// ASCII characters of identifiers: letters, '_' and '$' begin one, digits, '-' and '.' may follow.
inline constexpr std::array<std::uint8_t, 256> asciiIdentifierClass = [] {
    std::array<std::uint8_t, 256> table{};
    for (int c = 0; c < 128; ++c) {
        const bool start = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '$';
        table[c] = start ? 2 : (c >= '0' && c <= '9') || c == '-' || c == '.' ? 1 : 0;
    }
    return table;
}();
inline bool isIdentifierStart(unsigned char c) {
    return asciiIdentifierClass[c] == 2;
}
inline bool isIdentifierPart(unsigned char c) {
    return asciiIdentifierClass[c] != 0;
}

// Bytes of the non-ASCII character at s[i] when it may stand in an identifier: 0 for an invalid byte and
// for the invisible characters (space separators, line and paragraph separators, format characters).
std::size_t visibleSequenceLength(std::string_view s, std::size_t i);

// Bytes of the identifier character at s[i] (one that may begin an identifier when `start`), 0 for none.
inline std::size_t identifierCharLength(std::string_view s, std::size_t i, bool start) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
        return (start ? isIdentifierStart(c) : isIdentifierPart(c)) ? 1 : 0;
    }
    return visibleSequenceLength(s, i);
}

// True when the key can be written without quotes (and reads back as the same key).
bool isBareKey(std::string_view key);
// The key as written by the renderer: bare or quoted.
void appendKey(std::string& out, std::string_view key);
// A quoted string literal; invalid UTF-8 bytes become \uFFFD.
void appendQuoted(std::string& out, std::string_view text);

} // namespace nodra::detail
