#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Unicode operations on UTF-8 text in std::string.
//
// Invalid UTF-8 is never repaired: each invalid byte stands for itself, counts as one character,
// one UTF-16 unit and one code point (U+FFFD is never substituted), and is kept through every transform
// (nfc, nfd, lowercased, uppercased, caseFolded transform the valid runs between invalid bytes).
// An invalid byte is any byte that does not start a well-formed sequence (Unicode table 3-7): a stray
// continuation byte, a truncated sequence (each of its bytes), an overlong form, a surrogate, above U+10FFFF.
// In comparisons an invalid byte compares by its byte value, after every valid character.
namespace platform::text {

bool isValidUtf8(std::string_view s);

// Code points; an invalid byte yields std::nullopt for the code point with its one-byte span.
struct CodePointSpan {
    std::optional<char32_t> codePoint;
    std::size_t offset; // byte offset in the text
    std::size_t length; // bytes
};
std::vector<CodePointSpan> codePoints(std::string_view s);
// UTF-8 of c; a surrogate or a value above U+10FFFF, having no UTF-8 form, gives U+FFFD.
std::string fromCodePoint(char32_t c);

// Normalisation forms; invalid bytes pass through unchanged.
std::string nfc(std::string_view s);
std::string nfd(std::string_view s);

// Canonical equivalence ("é" precomposed equals "e" + combining acute).
bool canonicallyEqual(std::string_view a, std::string_view b);
// Hash consistent with canonicallyEqual.
std::size_t canonicalHash(std::string_view s);

// User-perceived characters (extended grapheme clusters), as byte ranges of the text.
std::vector<std::string_view> characters(std::string_view s);
std::size_t characterCount(std::string_view s);
void forEachCharacter(std::string_view s, const std::function<void(std::string_view)>& body);

// Full (not simple) case mappings, locale-independent: "ß" upper is "SS", fold of "ß" is "ss".
std::string lowercased(std::string_view s);
std::string uppercased(std::string_view s);
std::string caseFolded(std::string_view s);

enum class GeneralCategory {
    UppercaseLetter,
    LowercaseLetter,
    TitlecaseLetter,
    ModifierLetter,
    OtherLetter,
    DecimalNumber,
    OtherNumber, // letter numbers included
    Mark,
    Punctuation,
    Symbol,
    Separator,
    Other,
};
// Values above U+10FFFF are Other.
GeneralCategory generalCategory(char32_t c);
// General category Zs, Zl, Zp or Cf: the space separators (U+0020 too), the line and paragraph separators
// and the format characters, which change a text without showing (no-break space, zero-width space …).
bool isSeparatorOrFormat(char32_t c);
// The Unicode White_Space property: spaces, tabs and line breaks among others.
bool isWhiteSpace(char32_t c);
// The character's Unicode name in lower case ("no-break space"); empty when it has none.
std::string characterName(char32_t c);
// General category Lu or Lt.
bool isUppercaseOrTitlecase(char32_t c);

// UTF-16 views of the text.
std::size_t utf16Length(std::string_view s);
// Byte offset → UTF-16 offset. An offset inside a code point counts from that code point's start;
// an offset past the end gives utf16Length(s).
std::size_t utf16Offset(std::string_view s, std::size_t byteOffset);
// UTF-16 offset → byte offset; an offset inside a surrogate pair or past the end gives std::nullopt.
std::optional<std::size_t> byteOffset(std::string_view s, std::size_t utf16Offset);
// An invalid byte 0xXY (always 0x80..0xFF) becomes the lone surrogate U+DCXY, so the UTF-16 text keeps
// one unit per invalid byte and fromUtf16(toUtf16(s)) == s for every s.
std::u16string toUtf16(std::string_view s);
// A lone surrogate U+DC80..U+DCFF becomes the byte 0x80..0xFF (the inverse of toUtf16's escape); other
// lone surrogates become U+FFFD.
std::string fromUtf16(std::u16string_view s);

// Comparison without locale: case-insensitive (by case folding, after NFD) with runs of ASCII digits
// ordered by their value, so "file9" < "File10". Texts equal under that rule but different are ordered by
// their bytes, so the result is a total order. Returns <0, 0 or >0.
// In detail, three levels:
//  1. the texts as NFD(caseFold(NFD(text))), element by element: a run of ASCII digits is one element
//     ordered by value and placed between U+002F and U+003A; other code points by value; invalid bytes
//     by byte value after all code points; a text that is a prefix of the other comes first.
//  2. for texts equal on 1: at the first digit run whose leading-zero counts differ, fewer zeros first
//     ("a2" < "a02").
//  3. the bytes (unsigned), so only identical texts compare 0.
// Fast and allocation-free when both texts are ASCII (used to sort long lists of file names).
int compareNoLocale(std::string_view a, std::string_view b);
// Case-insensitive equality without locale: NFD(caseFold(NFD(a))) == NFD(caseFold(NFD(b))) (canonical
// caseless match); digits are not special ("a02" differs from "a2"); invalid bytes must match exactly.
bool equalsIgnoringCase(std::string_view a, std::string_view b);

// Whether text begins with prefix, compared by canonical equivalence and, with caseInsensitive, by case
// folding: the prefix must cover whole user-perceived characters of the text ("e" does not begin "e" +
// combining acute). An empty prefix begins no text.
bool hasPrefix(std::string_view text, std::string_view prefix, bool caseInsensitive);

} // namespace platform::text
