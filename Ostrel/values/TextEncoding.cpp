/*
 * Converts between UTF-8 text and bytes in one of a fixed set of encodings, looked up by number in
 * a table. UTF-8 itself is only checked and copied; the other encodings pass through UTF-16, the
 * form ICU converters read and write. Each ICU conversion runs twice, once without a buffer to
 * learn the length and once to fill a string of exactly that size. A failed step gives an empty
 * optional, so callers get a full result or none. Converters are opened per conversion and closed
 * on return, so calls share no state but the constant table.
 */
#include "Ostrel/values/TextEncoding.h"

#include "Ostrel/values/Descriptions.h"

#include <array>
#include <memory>
#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>
#include <unicode/ustring.h>

namespace ostrel {

namespace {

struct EncodingEntry {
    std::uint64_t identifier;
    const char* icuName;
    const char* displayName;
};

// The identifiers must match the constants in TextEncoding.h, and icuName must be a name that
// ucnv_open() accepts. Keep the array size in step with the rows: too few rows still compile and
// leave zeroed entries, so identifier 0 would count as known with null names.
constexpr std::array<EncodingEntry, 19> kEncodings = {{
    {1, "US-ASCII", "Western (ASCII)"},
    {3, "EUC-JP", "Japanese (EUC)"},
    {4, "UTF-8", "Unicode (UTF-8)"},
    {5, "ISO-8859-1", "Western (ISO Latin 1)"},
    {8, "Shift_JIS", "Japanese (Shift JIS)"},
    {9, "ISO-8859-2", "Central European (ISO Latin 2)"},
    {10, "UTF-16", "Unicode (UTF-16)"},
    {11, "windows-1251", "Cyrillic (Windows)"},
    {12, "windows-1252", "Western (Windows Latin 1)"},
    {13, "windows-1253", "Greek (Windows)"},
    {14, "windows-1254", "Turkish (Windows Latin 5)"},
    {15, "windows-1250", "Central European (Windows Latin 2)"},
    {21, "ISO-2022-JP", "Japanese (ISO 2022-JP)"},
    {30, "macintosh", "Western (Mac OS Roman)"},
    {0x90000100, "UTF-16BE", "Unicode (UTF-16BE)"},
    {0x94000100, "UTF-16LE", "Unicode (UTF-16LE)"},
    {0x8c000100, "UTF-32", "Unicode (UTF-32)"},
    {0x98000100, "UTF-32BE", "Unicode (UTF-32BE)"},
    {0x9c000100, "UTF-32LE", "Unicode (UTF-32LE)"},
}};

const EncodingEntry* entryFor(std::uint64_t identifier) {
    for (const auto& entry : kEncodings) {
        if (entry.identifier == identifier)
            return &entry;
    }
    return nullptr;
}

struct ConverterCloser {
    void operator()(UConverter* converter) const { ucnv_close(converter); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

Converter openStrict(const char* name) {
    UErrorCode status = U_ZERO_ERROR;
    Converter converter(ucnv_open(name, &status));
    if (U_FAILURE(status))
        return nullptr;
    // By default ICU puts a substitute character in place of what it cannot convert. The stop
    // callbacks report an error instead, which is what makes decode() and encode() strict.
    ucnv_setToUCallBack(converter.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    ucnv_setFromUCallBack(converter.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    if (U_FAILURE(status))
        return nullptr;
    return converter;
}

std::optional<std::u16string> utf8ToUtf16(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = 0;
    u_strFromUTF8(nullptr, 0, &length, text.data(), static_cast<int32_t>(text.size()), &status);
    // Overflow is the expected answer when measuring without a buffer, though ICU classes it as a
    // failure. Other failures, such as ill-formed UTF-8, end the conversion.
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status))
        return std::nullopt;
    std::u16string out(static_cast<std::size_t>(length), u'\0');
    // ICU functions return at once when status already holds a failure, so the overflow must be
    // cleared before the second pass.
    status = U_ZERO_ERROR;
    u_strFromUTF8(out.data(), length, nullptr, text.data(), static_cast<int32_t>(text.size()), &status);
    // The string leaves ICU no room for a terminator; that is reported as a warning, which
    // U_FAILURE() does not count.
    if (U_FAILURE(status))
        return std::nullopt;
    return out;
}

std::optional<std::string> utf16ToUtf8(const std::u16string& text) {
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = 0;
    u_strToUTF8(nullptr, 0, &length, text.data(), static_cast<int32_t>(text.size()), &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status))
        return std::nullopt;
    std::string out(static_cast<std::size_t>(length), '\0');
    status = U_ZERO_ERROR;
    u_strToUTF8(out.data(), length, nullptr, text.data(), static_cast<int32_t>(text.size()), &status);
    if (U_FAILURE(status))
        return std::nullopt;
    return out;
}

} // namespace

bool TextEncoding::isKnown() const {
    return entryFor(m_identifier) != nullptr;
}

std::string TextEncoding::name() const {
    if (const auto* entry = entryFor(m_identifier))
        return entry->displayName;
    return "Unknown encoding " + std::to_string(m_identifier);
}

std::optional<std::string> TextEncoding::decode(std::string_view bytes) const {
    const auto* entry = entryFor(m_identifier);
    if (!entry)
        return std::nullopt;
    if (m_identifier == utf8.identifier()) {
        if (!isWellFormedUtf8(bytes))
            return std::nullopt;
        return std::string(bytes);
    }
    // An empty view may hold a null pointer; returning here keeps it away from ICU.
    if (bytes.empty())
        return std::string();
    Converter converter = openStrict(entry->icuName);
    if (!converter)
        return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length =
        ucnv_toUChars(converter.get(), nullptr, 0, bytes.data(), static_cast<int32_t>(bytes.size()), &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status))
        return std::nullopt;
    // For example, the byte 0xE9 in windows-1252 measures as one unit, U+00E9, which utf16ToUtf8()
    // then turns into the two bytes 0xC3 0xA9.
    std::u16string units(static_cast<std::size_t>(length), u'\0');
    status = U_ZERO_ERROR;
    // ucnv_toUChars() resets the converter before it starts, so one converter serves both passes.
    ucnv_toUChars(converter.get(), units.data(), length, bytes.data(), static_cast<int32_t>(bytes.size()),
                  &status);
    if (U_FAILURE(status))
        return std::nullopt;
    return utf16ToUtf8(units);
}

std::optional<Bytes> TextEncoding::encode(std::string_view text) const {
    const auto* entry = entryFor(m_identifier);
    if (!entry)
        return std::nullopt;
    if (m_identifier == utf8.identifier()) {
        if (!isWellFormedUtf8(text))
            return std::nullopt;
        return Bytes(text);
    }
    // This also rejects ill-formed UTF-8, so this path needs no separate check.
    const auto units = utf8ToUtf16(text);
    if (!units)
        return std::nullopt;
    Converter converter = openStrict(entry->icuName);
    if (!converter)
        return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = ucnv_fromUChars(converter.get(), nullptr, 0, units->data(),
                                           static_cast<int32_t>(units->size()), &status);
    // "é" measures as one byte in ISO-8859-1, but US-ASCII has no code for it, so the stop
    // callback ends the call here.
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status))
        return std::nullopt;
    std::string out(static_cast<std::size_t>(length), '\0');
    status = U_ZERO_ERROR;
    ucnv_fromUChars(converter.get(), out.data(), length, units->data(), static_cast<int32_t>(units->size()),
                    &status);
    if (U_FAILURE(status) && status != U_STRING_NOT_TERMINATED_WARNING)
        return std::nullopt;
    return Bytes(out);
}

} // namespace ostrel
