#pragma once

#include <QString>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace tovra {

// The bytes a text field edits (a name, a path) and the text it shows for them. What would draw as nothing
// or read as another name, a byte that is not UTF-8 too, is shown by its symbol (platform::text::visibleName:
// a line feed as U+240A, the byte 0xFF as "\xFF"). The symbols put there for bytes are followed through every
// edit: such a symbol stands for its bytes, while the same character typed or pasted is that character, and
// a symbol an edit cut into is the user's text from then on. Everything else is its own UTF-8 (a lone
// surrogate U+DC80..U+DCFF its byte). Plain data, no widget: the field tells it each change.
class ShownBytes {
public:
    ShownBytes() = default;
    explicit ShownBytes(const std::string& bytes);

    // The text to show.
    const QString& text() const { return m_text; }
    // The bytes the text stands for; unedited, the bytes it was made from.
    std::string bytes() const;
    // Whether the text shows bytes by symbols at all.
    bool hasSymbols() const { return !m_symbols.empty(); }
    // The places in text() of the symbols that stand for bytes, (start, length) in UTF-16 units.
    std::vector<std::pair<qsizetype, qsizetype>> symbolRanges() const;

    // Follows an edit from text() to text, with the field's cursor at cursor afterwards. Where the two texts
    // leave open which of equal characters changed (a picture typed beside a symbol of the same picture),
    // the change is taken to end at the cursor, as typing, pasting and deleting leave it. Gives the part of
    // text that the edit put in, (start, length).
    std::pair<qsizetype, qsizetype> edit(const QString& text, qsizetype cursor);
    // Puts bytes, shown by symbols, in place of the range [from, from + length) of text().
    void replace(qsizetype from, qsizetype length, const std::string& bytes);
    // The place in text() of a place in bytes(); a place inside a symbol's bytes gives the symbol's end.
    qsizetype textOffset(std::size_t byteOffset) const;

private:
    struct Symbol {
        qsizetype at = 0; // in text(), UTF-16 units
        qsizetype length = 0;
        std::string bytes;
    };
    // Lets go of the symbols the range [from, to) of the old text cuts into (an insertion at from cuts into
    // one that spans it) and moves those after it by delta.
    void changeSymbols(qsizetype from, qsizetype to, qsizetype delta);

    QString m_text;
    std::vector<Symbol> m_symbols; // in order, apart
};

} // namespace tovra
