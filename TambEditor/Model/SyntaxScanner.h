#pragma once

#include "TambEditor/Model/Syntax.h"
#include "TambEditor/Model/TextRange.h"

#include <QStringView>
#include <optional>
#include <vector>

namespace tamb {

// Finds the keywords, numbers and string literals of one range of a text in a single left-to-right pass over
// its UTF-16 units. It keeps nothing between calls: a range that begins inside a string is scanned as code.
//
// A string opens at a boundary unit and closes at the same unit; a backslash escapes the unit after it. An
// unterminated string is not coloured. A word is a run of "#" and of units that are letters, marks or
// numbers on their own (a surrogate half ends a word); it continues across a string, and only its part after
// the string is coloured. A word longer than 100 units is never classified. A word is a keyword, else a
// number when it begins with a hex prefix (the first one it begins with decides), else a decimal number.
class SyntaxScanner {
public:
    enum class Kind { keyword, number, string };

    struct Span {
        qsizetype location = 0;
        qsizetype length = 0;
        Kind kind = Kind::keyword;

        bool operator==(const Span&) const = default;
    };

    static constexpr qsizetype maximumWordLength = 100;

    explicit SyntaxScanner(Syntax syntax);

    // The spans found in range (clipped to the text), in text order.
    std::vector<Span> scan(QStringView text, TextRange range) const;

private:
    std::optional<Kind> classify(const QString& word) const;

    Syntax syntax;
};

} // namespace tamb
