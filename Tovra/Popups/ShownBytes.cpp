/*
 * Keeps a byte string as editable text in which certain byte runs appear as symbols, and gives the
 * bytes back from it. m_text is what is shown; m_symbols holds the place, shown length and real
 * bytes of each symbol, in text order and without overlap. Both replace() and edit() call
 * changeSymbols() with offsets into the old text, then change m_text. bytes() and textOffset()
 * walk text and symbols side by side. Text positions count UTF-16 units.
 */
#include "Tovra/Popups/ShownBytes.h"

#include "Platform/Text/Text.h"
#include "Platform/Text/VisibleName.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <utility>

namespace tovra {

namespace {

QString textOf(std::string_view bytes) {
    const std::u16string units = platform::text::toUtf16(bytes);
    // QChar and char16_t are both one 16-bit unit, and QString copies them, so the local buffer
    // may end here.
    return QString(reinterpret_cast<const QChar*>(units.data()), static_cast<qsizetype>(units.size()));
}

std::string bytesOf(QStringView text) {
    return platform::text::fromUtf16(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()),
                                                         static_cast<std::size_t>(text.size())));
}

} // namespace

ShownBytes::ShownBytes(const std::string& bytes) {
    replace(0, 0, bytes);
}

std::string ShownBytes::bytes() const {
    std::string bytes;
    qsizetype copied = 0;
    for (const Symbol& symbol : m_symbols) {
        // The plain text between symbols is encoded back, while a symbol gives its stored bytes,
        // not the characters that show it.
        bytes += bytesOf(QStringView(m_text).mid(copied, symbol.at - copied));
        bytes += symbol.bytes;
        copied = symbol.at + symbol.length;
    }
    return bytes + bytesOf(QStringView(m_text).mid(copied));
}

std::vector<std::pair<qsizetype, qsizetype>> ShownBytes::symbolRanges() const {
    std::vector<std::pair<qsizetype, qsizetype>> ranges;
    for (const Symbol& symbol : m_symbols)
        ranges.emplace_back(symbol.at, symbol.length);
    return ranges;
}

// The range from..to is in the old text. Symbols before it stay and those after it shift by delta.
// One that is touched inside is dropped: with a symbol at 4 of length 3, an insertion at 5 turns
// its remaining characters into plain text.
void ShownBytes::changeSymbols(qsizetype from, qsizetype to, qsizetype delta) {
    std::vector<Symbol> kept;
    for (Symbol& symbol : m_symbols) {
        if (symbol.at + symbol.length <= from) {
            kept.push_back(std::move(symbol));
        } else if (symbol.at >= to) {
            symbol.at += delta;
            kept.push_back(std::move(symbol));
        }
    }
    m_symbols = std::move(kept);
}

std::pair<qsizetype, qsizetype> ShownBytes::edit(const QString& text, qsizetype cursor) {
    const qsizetype oldSize = m_text.size();
    const qsizetype newSize = text.size();
    const qsizetype shorter = std::min(oldSize, newSize);
    qsizetype prefix = 0;
    while (prefix < shorter && m_text[prefix] == text[prefix])
        ++prefix;
    qsizetype suffix = 0;
    while (suffix < shorter && m_text[oldSize - 1 - suffix] == text[newSize - 1 - suffix])
        ++suffix;
    // The change starts at `from` in both texts and leaves `kept` characters at the end.
    qsizetype from = prefix;
    qsizetype kept = std::min(suffix, shorter - prefix);
    if (prefix + suffix >= shorter) {
        // Text only added or only taken away: where equal characters make the place ambiguous, the change
        // ends at the cursor.
        from = std::clamp(cursor - (newSize - shorter), shorter - suffix, prefix);
        kept = shorter - from;
    }
    changeSymbols(from, oldSize - kept, newSize - oldSize);
    m_text = text;
    return {from, newSize - kept - from};
}

void ShownBytes::replace(qsizetype from, qsizetype length, const std::string& bytes) {
    from = std::clamp<qsizetype>(from, 0, m_text.size());
    length = std::clamp<qsizetype>(length, 0, m_text.size() - from);
    QString inserted;
    std::vector<Symbol> added;
    std::size_t copied = 0;
    for (const auto& symbol : platform::text::visibleSymbols(bytes)) {
        inserted += textOf(std::string_view(bytes).substr(copied, symbol.offset - copied));
        const QString shown = QString::fromStdString(symbol.shown);
        // The place is taken before the shown form is appended, and is already an offset into the
        // final text.
        added.push_back({from + inserted.size(), shown.size(), bytes.substr(symbol.offset, symbol.length)});
        inserted += shown;
        copied = symbol.offset + symbol.length;
    }
    inserted += textOf(std::string_view(bytes).substr(copied));
    // The new symbols join only after this shift, which would otherwise move them too.
    changeSymbols(from, from + length, inserted.size() - length);
    m_text.replace(from, length, inserted);
    const auto place = std::find_if(m_symbols.begin(), m_symbols.end(),
                                    [from](const Symbol& symbol) { return symbol.at >= from; });
    m_symbols.insert(place, added.begin(), added.end());
}

qsizetype ShownBytes::textOffset(std::size_t byteOffset) const {
    std::size_t bytes = 0;
    qsizetype copied = 0;
    const auto inPlain = [&](qsizetype end) -> std::optional<qsizetype> {
        const std::string plain = bytesOf(QStringView(m_text).mid(copied, end - copied));
        // Cannot wrap below zero: an offset at or before the bytes counted so far has already
        // returned.
        if (byteOffset - bytes <= plain.size())
            return copied + static_cast<qsizetype>(platform::text::utf16Offset(plain, byteOffset - bytes));
        bytes += plain.size();
        return std::nullopt;
    };
    for (const Symbol& symbol : m_symbols) {
        if (const auto place = inPlain(symbol.at))
            return *place;
        bytes += symbol.bytes.size();
        copied = symbol.at + symbol.length;
        // An offset inside a symbol's bytes goes to the symbol's end. After one plain byte, a
        // symbol of 3 bytes shown by 2 characters maps byte 1 to place 1 and byte 2 to place 3.
        if (byteOffset <= bytes)
            return copied;
    }
    return inPlain(m_text.size()).value_or(m_text.size());
}

} // namespace tovra
