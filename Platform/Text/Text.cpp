#include "Platform/Text/Text.h"

#include "Platform/Text/Ascii.h"
#include "Platform/Text/Utf8.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <unicode/brkiter.h>
#include <unicode/bytestream.h>
#include <unicode/casemap.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/stringpiece.h>
#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>
#include <unicode/utext.h>
#include <unicode/utf16.h>
#include <unordered_map>

namespace platform::text {
namespace {

constexpr char32_t kReplacementCharacter = 0xFFFD;
// Value of an invalid byte in the folded element sequences of the comparisons: after every code point.
constexpr std::uint32_t kInvalidByteBase = 0x110000;

void check(UErrorCode status, const char* what) {
    if (U_FAILURE(status))
        throw std::runtime_error(std::string("platform::text: ICU ") + what +
                                 " failed: " + u_errorName(status));
}

std::int32_t icuLength(std::size_t n) {
    if (n > static_cast<std::size_t>(INT32_MAX))
        throw std::length_error("platform::text: text too long for ICU");
    return static_cast<std::int32_t>(n);
}

icu::StringPiece icuView(std::string_view s) {
    return icu::StringPiece(s.data(), icuLength(s.size()));
}

unsigned char byteAt(std::string_view s, std::size_t i) {
    return static_cast<unsigned char>(s[i]);
}

std::uint32_t asciiFold(unsigned char c) {
    return static_cast<unsigned char>(asciiLower(static_cast<char>(c)));
}
bool isDigit(std::uint32_t c) {
    return c >= '0' && c <= '9';
}

using platform::text::utf8SequenceLength;

char32_t decode(std::string_view s, std::size_t i, std::size_t length) {
    return platform::text::utf8Decode(s, i, length);
}

// Splits s into maximal well-formed runs and single invalid bytes, in order: run(view) for a run,
// invalid(view of one byte) for an invalid byte. Both views point into s.
template <class Run, class Invalid> void forEachSegment(std::string_view s, Run&& run, Invalid&& invalid) {
    std::size_t start = 0;
    std::size_t i = 0;
    while (i < s.size()) {
        if (byteAt(s, i) < 0x80) {
            ++i;
            continue;
        }
        if (const std::size_t n = utf8SequenceLength(s, i)) {
            i += n;
            continue;
        }
        if (i > start)
            run(s.substr(start, i - start));
        invalid(s.substr(i, 1));
        start = ++i;
    }
    if (i > start)
        run(s.substr(start, i - start));
}

const icu::Normalizer2& nfcNormalizer() {
    static const icu::Normalizer2* const instance = [] {
        UErrorCode status = U_ZERO_ERROR;
        const icu::Normalizer2* n = icu::Normalizer2::getNFCInstance(status);
        check(status, "NFC instance");
        return n;
    }();
    return *instance;
}

const icu::Normalizer2& nfdNormalizer() {
    static const icu::Normalizer2* const instance = [] {
        UErrorCode status = U_ZERO_ERROR;
        const icu::Normalizer2* n = icu::Normalizer2::getNFDInstance(status);
        check(status, "NFD instance");
        return n;
    }();
    return *instance;
}

const UNormalizer2* nfdC() {
    static const UNormalizer2* const instance = [] {
        UErrorCode status = U_ZERO_ERROR;
        const UNormalizer2* n = unorm2_getNFDInstance(&status);
        check(status, "NFD instance");
        return n;
    }();
    return instance;
}

std::string normalized(std::string_view s, const icu::Normalizer2& normalizer) {
    std::string out;
    out.reserve(s.size());
    forEachSegment(
        s,
        [&](std::string_view run) {
            if (isAsciiText(run)) { // ASCII is in both NFC and NFD
                out += run;
                return;
            }
            UErrorCode status = U_ZERO_ERROR;
            icu::StringByteSink<std::string> sink(&out);
            normalizer.normalizeUTF8(0, icuView(run), sink, nullptr, status);
            check(status, "normalisation");
        },
        [&](std::string_view byte) { out += byte; });
    return out;
}

bool isNfc(std::string_view s) {
    bool result = true;
    forEachSegment(
        s,
        [&](std::string_view run) {
            if (!result || isAsciiText(run))
                return;
            UErrorCode status = U_ZERO_ERROR;
            result = nfcNormalizer().isNormalizedUTF8(icuView(run), status);
            check(status, "normalisation check");
        },
        [](std::string_view) {});
    return result;
}

// --- Grapheme clusters

std::unique_ptr<icu::BreakIterator>& cachedCharacterBreaker() {
    thread_local std::unique_ptr<icu::BreakIterator> cached;
    return cached;
}

// A character break iterator of this thread, taken out of the thread's cache while in use so that a
// callback that iterates characters itself gets a fresh one instead of disturbing ours.
class CharacterBreaker {
public:
    CharacterBreaker() : m_iterator(std::move(cachedCharacterBreaker())) {
        if (!m_iterator) {
            UErrorCode status = U_ZERO_ERROR;
            m_iterator.reset(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
            check(status, "character break iterator");
            if (!m_iterator)
                throw std::runtime_error("platform::text: no character break iterator");
        }
    }
    ~CharacterBreaker() {
        if (!cachedCharacterBreaker())
            cachedCharacterBreaker() = std::move(m_iterator);
    }
    CharacterBreaker(const CharacterBreaker&) = delete;
    CharacterBreaker& operator=(const CharacterBreaker&) = delete;

    icu::BreakIterator& operator*() { return *m_iterator; }

private:
    std::unique_ptr<icu::BreakIterator> m_iterator;
};

struct UTextCloser {
    UText* text;
    ~UTextCloser() { utext_close(text); }
};

// Calls f(view) for each extended grapheme cluster of s; invalid bytes are clusters of their own.
template <class F> void forEachCluster(std::string_view s, F&& f) {
    forEachSegment(
        s,
        [&](std::string_view run) {
            if (isAsciiText(run)) { // between ASCII characters the only non-break is CR × LF
                for (std::size_t i = 0; i < run.size();) {
                    const std::size_t n = run[i] == '\r' && i + 1 < run.size() && run[i + 1] == '\n' ? 2 : 1;
                    f(run.substr(i, n));
                    i += n;
                }
                return;
            }
            // A UTF-8 UText makes the iterator's boundaries byte offsets into the run.
            UErrorCode status = U_ZERO_ERROR;
            UText text = UTEXT_INITIALIZER;
            utext_openUTF8(&text, run.data(), icuLength(run.size()), &status);
            UTextCloser closer{&text};
            check(status, "UText");
            CharacterBreaker breaker;
            icu::BreakIterator& iterator = *breaker;
            iterator.setText(&text, status);
            check(status, "break iterator text");
            std::int32_t start = iterator.first();
            for (std::int32_t end = iterator.next(); end != icu::BreakIterator::DONE;
                 start = end, end = iterator.next())
                f(run.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)));
        },
        [&](std::string_view byte) { f(byte); });
}

// --- Case mapping

enum class CaseMapping { Lower, Upper, Fold };

std::string caseMapped(std::string_view s, CaseMapping mapping) {
    std::string out;
    out.reserve(s.size());
    forEachSegment(
        s,
        [&](std::string_view run) {
            if (isAsciiText(run)) {
                for (char c : run)
                    out += mapping == CaseMapping::Upper ? asciiUpper(c) : asciiLower(c);
                return;
            }
            UErrorCode status = U_ZERO_ERROR;
            icu::StringByteSink<std::string> sink(&out);
            // "" is the root locale: no language-specific rules (a null locale would be the default one).
            switch (mapping) {
            case CaseMapping::Lower:
                icu::CaseMap::utf8ToLower("", 0, icuView(run), sink, nullptr, status);
                break;
            case CaseMapping::Upper:
                icu::CaseMap::utf8ToUpper("", 0, icuView(run), sink, nullptr, status);
                break;
            case CaseMapping::Fold:
                icu::CaseMap::utf8Fold(U_FOLD_CASE_DEFAULT, icuView(run), sink, nullptr, status);
                break;
            }
            check(status, "case mapping");
        },
        [&](std::string_view byte) { out += byte; });
    return out;
}

// --- Elements of the comparisons

// A UTF-16 buffer reused across calls; length is the used part.
struct UBuffer {
    std::vector<UChar> units;
    std::int32_t length = 0;
};

// Runs an ICU preflighting call (dest, capacity, status) → length into buffer, growing it when needed.
template <class Call> void fill(UBuffer& buffer, std::size_t hint, Call&& call, const char* what) {
    if (buffer.units.size() < hint)
        buffer.units.resize(hint);
    UErrorCode status = U_ZERO_ERROR;
    std::int32_t n = call(buffer.units.data(), icuLength(buffer.units.size()), &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        buffer.units.resize(static_cast<std::size_t>(n));
        status = U_ZERO_ERROR;
        n = call(buffer.units.data(), n, &status);
    }
    check(status, what);
    buffer.length = n;
}

// Appends NFD(caseFold(NFD(text))) as code points; text is well-formed UTF-8.
template <class Out> void appendFoldedByIcu(std::string_view text, Out& out) {
    thread_local UBuffer first;
    thread_local UBuffer second;
    const std::size_t hint = 2 * text.size() + 16;
    fill(
        first, hint,
        [&](UChar* dest, std::int32_t capacity, UErrorCode* status) {
            std::int32_t length = 0;
            u_strFromUTF8(dest, capacity, &length, text.data(), icuLength(text.size()), status);
            return length;
        },
        "UTF-16 conversion");
    fill(
        second, hint,
        [&](UChar* dest, std::int32_t capacity, UErrorCode* status) {
            return unorm2_normalize(nfdC(), first.units.data(), first.length, dest, capacity, status);
        },
        "NFD");
    fill(
        first, hint,
        [&](UChar* dest, std::int32_t capacity, UErrorCode* status) {
            return u_strFoldCase(dest, capacity, second.units.data(), second.length, U_FOLD_CASE_DEFAULT,
                                 status);
        },
        "case folding");
    // Canonical caseless match (Unicode D145) normalises again after folding. With the current data,
    // folding an NFD text keeps it NFD, so this is normally only the quick check.
    UErrorCode status = U_ZERO_ERROR;
    const UBuffer* result = &first;
    if (unorm2_quickCheck(nfdC(), first.units.data(), first.length, &status) != UNORM_YES) {
        check(status, "NFD check");
        fill(
            second, hint,
            [&](UChar* dest, std::int32_t capacity, UErrorCode* status) {
                return unorm2_normalize(nfdC(), first.units.data(), first.length, dest, capacity, status);
            },
            "NFD");
        result = &second;
    }
    for (std::int32_t i = 0; i < result->length;) {
        UChar32 c;
        U16_NEXT(result->units.data(), i, result->length, c);
        out.push_back(static_cast<typename Out::value_type>(c));
    }
}

// NFD(caseFold(NFD(c))) of one code point given as its UTF-8, cached per thread: most non-ASCII text in
// names is letters that the comparisons can fold one at a time.
const std::u32string& foldedCodePoint(char32_t c, std::string_view utf8) {
    thread_local std::unordered_map<char32_t, std::u32string> cache;
    if (const auto found = cache.find(c); found != cache.end())
        return found->second;
    if (cache.size() >= 65536) // bounds the memory a thread keeps
        cache.clear();
    std::u32string folded;
    appendFoldedByIcu(utf8, folded);
    return cache.emplace(c, std::move(folded)).first->second;
}

// Appends NFD(caseFold(NFD(run))) of a well-formed run. Before a code point with an NFD boundary before it,
// NFD(xy) = NFD(x) NFD(y), full case folding is per code point and keeps that boundary, so the run is
// folded segment by segment, and a segment of one code point comes from the cache.
void appendFoldedRun(std::string_view run, std::vector<std::uint32_t>& out) {
    const icu::Normalizer2& normalizer = nfdNormalizer();
    std::size_t segmentStart = 0;
    std::size_t segmentCodePoints = 0;
    char32_t segmentFirst = 0;
    auto flush = [&](std::size_t end) {
        const std::string_view segment = run.substr(segmentStart, end - segmentStart);
        if (segmentCodePoints == 1) {
            for (char32_t c : foldedCodePoint(segmentFirst, segment))
                out.push_back(c);
        } else {
            appendFoldedByIcu(segment, out);
        }
    };
    for (std::size_t i = 0; i < run.size();) {
        const std::size_t n = utf8SequenceLength(run, i);
        const char32_t c = decode(run, i, n);
        if (i > segmentStart && normalizer.hasBoundaryBefore(static_cast<UChar32>(c))) {
            flush(i);
            segmentStart = i;
            segmentCodePoints = 0;
        }
        if (segmentCodePoints++ == 0)
            segmentFirst = c;
        i += n;
    }
    if (run.size() > segmentStart)
        flush(run.size());
}

// One element of the first comparison level: a value (code point after NFD, folding and NFD, or
// kInvalidByteBase + byte for an invalid byte), or a run of ASCII digits with its first digit as value.
// Digits only ever come from ASCII digits in the text: no other character decomposes or folds to one.
struct Element {
    std::uint32_t value;
    std::string_view digits; // the run in the text; empty for a value
};

// Produces the elements of a text lazily, so that a comparison folds only as far as it must look.
// NFD and full case folding never move anything across an ASCII character (a starter that neither
// decomposes nor composes in NFD), so ASCII is folded here directly and only the chunks of non-ASCII bytes
// between ASCII characters go through appendFoldedRun. The elements of a rest of the text starting at an
// element boundary are those of the whole text from there on.
class ElementCursor {
public:
    ElementCursor(std::string_view text, std::size_t position, std::vector<std::uint32_t>& buffer)
        : m_text(text), m_position(position), m_buffer(buffer) {
        m_buffer.clear();
    }

    bool next(Element& element) {
        if (m_index < m_buffer.size()) {
            element = {m_buffer[m_index++], {}};
            return true;
        }
        if (m_position == m_text.size())
            return false;
        const unsigned char byte = byteAt(m_text, m_position);
        if (isDigit(byte)) {
            std::size_t end = m_position + 1;
            while (end < m_text.size() && isDigit(byteAt(m_text, end)))
                ++end;
            element = {byte, m_text.substr(m_position, end - m_position)};
            m_position = end;
            return true;
        }
        if (byte < 0x80) {
            element = {asciiFold(byte), {}};
            ++m_position;
            return true;
        }
        std::size_t end = m_position + 1;
        while (end < m_text.size() && byteAt(m_text, end) >= 0x80)
            ++end;
        // A sequence cut at the chunk's end is cut by an ASCII byte in the text too: invalid either way.
        m_buffer.clear();
        m_index = 0;
        forEachSegment(
            m_text.substr(m_position, end - m_position),
            [&](std::string_view run) { appendFoldedRun(run, m_buffer); },
            [&](std::string_view invalid) { m_buffer.push_back(kInvalidByteBase + byteAt(invalid, 0)); });
        m_position = end;
        element = {m_buffer[m_index++], {}}; // a non-empty chunk always has elements
        return true;
    }

private:
    std::string_view m_text;
    std::size_t m_position;
    std::vector<std::uint32_t>& m_buffer;
    std::size_t m_index = 0;
};

std::vector<std::uint32_t>& elementBuffer(int which) {
    thread_local std::vector<std::uint32_t> buffers[2];
    return buffers[which];
}

// Compares digit runs by value; records the leading-zero order in secondary when it is still 0.
int compareDigitRuns(std::string_view a, std::string_view b, int& secondary) {
    const std::size_t zerosA = std::min(a.find_first_not_of('0'), a.size());
    const std::size_t zerosB = std::min(b.find_first_not_of('0'), b.size());
    const std::string_view significantA = a.substr(zerosA);
    const std::string_view significantB = b.substr(zerosB);
    if (significantA.size() != significantB.size())
        return significantA.size() < significantB.size() ? -1 : 1;
    if (const int order = significantA.compare(significantB); order != 0)
        return order < 0 ? -1 : 1;
    if (secondary == 0 && zerosA != zerosB)
        secondary = zerosA < zerosB ? -1 : 1;
    return 0;
}

// Non-digit values are never in '0'..'9', so comparing a digit run's first digit with a non-digit places
// the run correctly between U+002F and U+003A.
int compareElements(const Element& a, const Element& b, int& secondary) {
    if (!a.digits.empty() && !b.digits.empty())
        return compareDigitRuns(a.digits, b.digits, secondary);
    if (a.value != b.value)
        return a.value < b.value ? -1 : 1;
    return 0;
}

constexpr int kNeedsGeneralPath = INT_MIN;

// The first level for ASCII, without allocation: the same elements as ElementCursor gives. Returns <0, 0,
// >0, or kNeedsGeneralPath with i and j at the first element that starts with a non-ASCII byte.
int comparePrimaryAscii(std::string_view a, std::string_view b, std::size_t& i, std::size_t& j,
                        int& secondary) {
    while (i < a.size() && j < b.size()) {
        const unsigned char x = byteAt(a, i);
        const unsigned char y = byteAt(b, j);
        if (x >= 0x80 || y >= 0x80)
            return kNeedsGeneralPath;
        if (isDigit(x) && isDigit(y)) {
            std::size_t endA = i + 1;
            while (endA < a.size() && isDigit(byteAt(a, endA)))
                ++endA;
            std::size_t endB = j + 1;
            while (endB < b.size() && isDigit(byteAt(b, endB)))
                ++endB;
            if (const int order = compareDigitRuns(a.substr(i, endA - i), b.substr(j, endB - j), secondary))
                return order;
            i = endA;
            j = endB;
            continue;
        }
        const std::uint32_t foldedX = asciiFold(x);
        const std::uint32_t foldedY = asciiFold(y);
        if (foldedX != foldedY)
            return foldedX < foldedY ? -1 : 1;
        ++i;
        ++j;
    }
    // A non-empty rest always has elements (NFD and folding never give an empty text).
    if (i < a.size())
        return 1;
    if (j < b.size())
        return -1;
    return 0;
}

int comparePrimaryGeneral(std::string_view a, std::string_view b, std::size_t i, std::size_t j,
                          int& secondary) {
    ElementCursor cursorA(a, i, elementBuffer(0));
    ElementCursor cursorB(b, j, elementBuffer(1));
    Element x;
    Element y;
    for (;;) {
        const bool hasX = cursorA.next(x);
        const bool hasY = cursorB.next(y);
        if (!hasX || !hasY)
            return hasX ? 1 : hasY ? -1 : 0;
        if (const int order = compareElements(x, y, secondary))
            return order;
    }
}

bool isScalarValue(char32_t c) {
    return c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF);
}

} // namespace

bool isValidUtf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t n = utf8SequenceLength(s, i);
        if (n == 0)
            return false;
        i += n;
    }
    return true;
}

std::vector<CodePointSpan> codePoints(std::string_view s) {
    std::vector<CodePointSpan> result;
    result.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t n = utf8SequenceLength(s, i);
        if (n == 0) {
            result.push_back({std::nullopt, i, 1});
            ++i;
        } else {
            result.push_back({decode(s, i, n), i, n});
            i += n;
        }
    }
    return result;
}

std::string fromCodePoint(char32_t c) {
    std::string out;
    utf8Append(out, isScalarValue(c) ? c : kReplacementCharacter);
    return out;
}

std::string nfc(std::string_view s) {
    return normalized(s, nfcNormalizer());
}
std::string nfd(std::string_view s) {
    return normalized(s, nfdNormalizer());
}

bool canonicallyEqual(std::string_view a, std::string_view b) {
    if (a == b)
        return true;
    if (isAsciiText(a) && isAsciiText(b))
        return false;
    return nfc(a) == nfc(b);
}

std::size_t canonicalHash(std::string_view s) {
    if (isAsciiText(s) || isNfc(s))
        return std::hash<std::string_view>{}(s);
    return std::hash<std::string>{}(nfc(s));
}

std::vector<std::string_view> characters(std::string_view s) {
    std::vector<std::string_view> result;
    forEachCluster(s, [&](std::string_view c) { result.push_back(c); });
    return result;
}

std::size_t characterCount(std::string_view s) {
    std::size_t count = 0;
    forEachCluster(s, [&](std::string_view) { ++count; });
    return count;
}

void forEachCharacter(std::string_view s, const std::function<void(std::string_view)>& body) {
    forEachCluster(s, body);
}

std::string lowercased(std::string_view s) {
    return caseMapped(s, CaseMapping::Lower);
}
std::string uppercased(std::string_view s) {
    return caseMapped(s, CaseMapping::Upper);
}
std::string caseFolded(std::string_view s) {
    return caseMapped(s, CaseMapping::Fold);
}

GeneralCategory generalCategory(char32_t c) {
    if (c > 0x10FFFF)
        return GeneralCategory::Other;
    switch (u_charType(static_cast<UChar32>(c))) {
    case U_UPPERCASE_LETTER:
        return GeneralCategory::UppercaseLetter;
    case U_LOWERCASE_LETTER:
        return GeneralCategory::LowercaseLetter;
    case U_TITLECASE_LETTER:
        return GeneralCategory::TitlecaseLetter;
    case U_MODIFIER_LETTER:
        return GeneralCategory::ModifierLetter;
    case U_OTHER_LETTER:
        return GeneralCategory::OtherLetter;
    case U_DECIMAL_DIGIT_NUMBER:
        return GeneralCategory::DecimalNumber;
    case U_LETTER_NUMBER:
    case U_OTHER_NUMBER:
        return GeneralCategory::OtherNumber;
    case U_NON_SPACING_MARK:
    case U_ENCLOSING_MARK:
    case U_COMBINING_SPACING_MARK:
        return GeneralCategory::Mark;
    case U_CONNECTOR_PUNCTUATION:
    case U_DASH_PUNCTUATION:
    case U_START_PUNCTUATION:
    case U_END_PUNCTUATION:
    case U_INITIAL_PUNCTUATION:
    case U_FINAL_PUNCTUATION:
    case U_OTHER_PUNCTUATION:
        return GeneralCategory::Punctuation;
    case U_MATH_SYMBOL:
    case U_CURRENCY_SYMBOL:
    case U_MODIFIER_SYMBOL:
    case U_OTHER_SYMBOL:
        return GeneralCategory::Symbol;
    case U_SPACE_SEPARATOR:
    case U_LINE_SEPARATOR:
    case U_PARAGRAPH_SEPARATOR:
        return GeneralCategory::Separator;
    default: // controls, format, surrogates, private use, unassigned
        return GeneralCategory::Other;
    }
}

bool isWhiteSpace(char32_t c) {
    return c <= 0x10FFFF && u_isUWhiteSpace(static_cast<UChar32>(c));
}

bool isSeparatorOrFormat(char32_t c) {
    if (c > 0x10FFFF)
        return false;
    switch (u_charType(static_cast<UChar32>(c))) {
    case U_SPACE_SEPARATOR:
    case U_LINE_SEPARATOR:
    case U_PARAGRAPH_SEPARATOR:
    case U_FORMAT_CHAR:
        return true;
    default:
        return false;
    }
}

std::string characterName(char32_t c) {
    if (c > 0x10FFFF)
        return {};
    char name[128];
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length =
        u_charName(static_cast<UChar32>(c), U_UNICODE_CHAR_NAME, name, sizeof name, &status);
    if (U_FAILURE(status) || length <= 0)
        return {};
    std::string result(name, static_cast<std::size_t>(std::min<int32_t>(length, sizeof name - 1)));
    return asciiLowered(result);
}

bool isUppercaseOrTitlecase(char32_t c) {
    const GeneralCategory category = generalCategory(c);
    return category == GeneralCategory::UppercaseLetter || category == GeneralCategory::TitlecaseLetter;
}

std::size_t utf16Length(std::string_view s) {
    std::size_t units = 0;
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t n = utf8SequenceLength(s, i);
        units += n == 4 ? 2 : 1;
        i += n == 0 ? 1 : n;
    }
    return units;
}

std::size_t utf16Offset(std::string_view s, std::size_t byteOffset) {
    std::size_t units = 0;
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t n = std::max<std::size_t>(utf8SequenceLength(s, i), 1);
        if (i + n > byteOffset)
            break;
        units += n == 4 ? 2 : 1;
        i += n;
    }
    return units;
}

std::optional<std::size_t> byteOffset(std::string_view s, std::size_t utf16Offset) {
    std::size_t units = 0;
    std::size_t i = 0;
    while (units < utf16Offset && i < s.size()) {
        const std::size_t n = std::max<std::size_t>(utf8SequenceLength(s, i), 1);
        units += n == 4 ? 2 : 1;
        i += n;
    }
    if (units != utf16Offset) // inside a surrogate pair, or past the end
        return std::nullopt;
    return i;
}

std::u16string toUtf16(std::string_view s) {
    std::u16string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t n = utf8SequenceLength(s, i);
        if (n == 0) {
            out += static_cast<char16_t>(0xDC00 + byteAt(s, i));
            ++i;
            continue;
        }
        const char32_t c = decode(s, i, n);
        if (c < 0x10000) {
            out += static_cast<char16_t>(c);
        } else {
            out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        }
        i += n;
    }
    return out;
}

std::string fromUtf16(std::u16string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char16_t unit = s[i];
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 &&
            s[i + 1] <= 0xDFFF) {
            utf8Append(out, 0x10000 + ((char32_t(unit) - 0xD800) << 10) + (char32_t(s[i + 1]) - 0xDC00));
            ++i;
        } else if (unit >= 0xDC80 && unit <= 0xDCFF) {
            out += static_cast<char>(unit - 0xDC00);
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            utf8Append(out, kReplacementCharacter);
        } else {
            utf8Append(out, unit);
        }
    }
    return out;
}

int compareNoLocale(std::string_view a, std::string_view b) {
    // Names in a list often share a prefix. Identical bytes up to an ASCII non-digit are identical
    // elements, and that character is an element boundary, so the comparison can start after it.
    const std::size_t common =
        static_cast<std::size_t>(std::mismatch(a.begin(), a.end(), b.begin(), b.end()).first - a.begin());
    std::size_t start = common;
    while (start > 0 && (byteAt(a, start - 1) >= 0x80 || isDigit(byteAt(a, start - 1))))
        --start;
    std::size_t i = start;
    std::size_t j = start;
    int secondary = 0;
    int primary = comparePrimaryAscii(a, b, i, j, secondary);
    if (primary == kNeedsGeneralPath)
        primary = comparePrimaryGeneral(a, b, i, j, secondary);
    if (primary != 0)
        return primary;
    if (secondary != 0)
        return secondary;
    const int bytes = a.compare(b); // char_traits<char> compares as unsigned char
    return bytes < 0 ? -1 : bytes > 0 ? 1 : 0;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    std::size_t i = 0;
    for (; i < a.size() && i < b.size(); ++i) {
        const unsigned char x = byteAt(a, i);
        const unsigned char y = byteAt(b, i);
        if (x >= 0x80 || y >= 0x80)
            break;
        if (asciiFold(x) != asciiFold(y))
            return false;
    }
    if (i == a.size() || i == b.size())
        return a.size() == b.size(); // a non-empty rest always has elements
    // i is an element boundary in both: everything before it was single ASCII characters.
    ElementCursor cursorA(a, i, elementBuffer(0));
    ElementCursor cursorB(b, i, elementBuffer(1));
    Element x;
    Element y;
    for (;;) {
        const bool hasX = cursorA.next(x);
        const bool hasY = cursorB.next(y);
        if (!hasX || !hasY)
            return hasX == hasY;
        if (x.value != y.value || x.digits != y.digits)
            return false;
    }
}

bool hasPrefix(std::string_view text, std::string_view prefix, bool caseInsensitive) {
    if (prefix.empty())
        return false;
    // ASCII on both sides, followed by the end or by ASCII other than a CR before LF: plain byte compare.
    if (text.size() >= prefix.size() && isAsciiText(prefix) && isAsciiText(text.substr(0, prefix.size())) &&
        (text.size() == prefix.size() || (static_cast<unsigned char>(text[prefix.size()]) < 0x80 &&
                                          !(prefix.back() == '\r' && text[prefix.size()] == '\n')))) {
        for (std::size_t i = 0; i < prefix.size(); ++i) {
            const auto a = static_cast<unsigned char>(text[i]);
            const auto b = static_cast<unsigned char>(prefix[i]);
            if (caseInsensitive ? asciiFold(a) != asciiFold(b) : a != b)
                return false;
        }
        return true;
    }
    const auto form = [caseInsensitive](std::string_view s) {
        return caseInsensitive ? nfd(caseFolded(nfd(s))) : nfd(s);
    };
    const std::string formedText = form(text);
    const std::string formedPrefix = form(prefix);
    if (!std::string_view(formedText).starts_with(formedPrefix))
        return false;
    if (formedText.size() == formedPrefix.size())
        return true;
    for (const std::string_view character : characters(formedText)) {
        const auto end = static_cast<std::size_t>(character.data() - formedText.data()) + character.size();
        if (end >= formedPrefix.size())
            return end == formedPrefix.size();
    }
    return false;
}

} // namespace platform::text
