/*
 * Splits a range of text into keyword, number and string spans with a small state machine. scan
 * walks the units once, gathers word units in a buffer and hands each finished word to classify,
 * which tries the keyword set, then the hex prefixes, then the decimal form. Strings bypass
 * classify and are reported when their closing unit is read. The Syntax given at construction is
 * the one lasting state; the rest lives inside a single scan call.
 */
#include "TambEditor/Model/SyntaxScanner.h"

#include <algorithm>
#include <utility>

namespace tamb {

namespace {

bool isWordUnit(QChar unit) {
    // Unicode files "#" under punctuation, so the category test below would end a word there and
    // split "#ff" after its first unit.
    if (unit == u'#')
        return true;
    switch (unit.category()) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Number_DecimalDigit:
    case QChar::Number_Letter:
    case QChar::Number_Other:
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
        return true;
    default:
        return false;
    }
}

// ASCII only, unlike QChar::isDigit, which also accepts the decimal digits of other scripts.
bool isDigit(QChar unit) {
    return unit >= u'0' && unit <= u'9';
}

bool isHexDigit(QChar unit) {
    return isDigit(unit) || (unit >= u'a' && unit <= u'f') || (unit >= u'A' && unit <= u'F');
}

// [+-]?digits(.digits)?([Ee][+-]?digits)?
bool isDecimalNumber(QStringView word) {
    qsizetype i = 0;
    const auto sign = [&] {
        if (i < word.size() && (word[i] == u'+' || word[i] == u'-'))
            ++i;
    };
    // Advances the shared index and tells whether it moved, so "1." and "1e" fail for want of
    // digits after the mark.
    const auto digits = [&] {
        const qsizetype start = i;
        while (i < word.size() && isDigit(word[i]))
            ++i;
        return i > start;
    };
    sign();
    if (!digits())
        return false;
    if (i < word.size() && word[i] == u'.') {
        ++i;
        if (!digits())
            return false;
    }
    if (i < word.size() && (word[i] == u'E' || word[i] == u'e')) {
        ++i;
        sign();
        if (!digits())
            return false;
    }
    // Units left over refuse the word: "12ab" stops at index 2 of 4.
    return i == word.size();
}

} // namespace

SyntaxScanner::SyntaxScanner(Syntax syntax) : syntax(std::move(syntax)) {}

std::optional<SyntaxScanner::Kind> SyntaxScanner::classify(const QString& word) const {
    if (syntax.keywords.contains(word))
        return Kind::keyword;
    for (const QString& prefix : syntax.hexNumberPrefixes) {
        // The strict size test keeps a bare prefix from counting as a number. With the prefixes
        // "0" and "0x" in that order, "0x1f" matches "0", leaves "x1f", fails the digit test and
        // never reaches "0x".
        if (prefix.size() < word.size() && word.startsWith(prefix)) {
            const QStringView rest = QStringView(word).mid(prefix.size());
            if (std::all_of(rest.begin(), rest.end(), isHexDigit))
                return Kind::number;
            break; // later prefixes are not tried
        }
    }
    if (isDecimalNumber(word))
        return Kind::number;
    return std::nullopt;
}

std::vector<SyntaxScanner::Span> SyntaxScanner::scan(QStringView text, TextRange range) const {
    const qsizetype begin = std::clamp<qsizetype>(range.location, 0, text.size());
    // Location and length are clipped in turn: {4, 10} over 6 units gives begin 4 and end 6.
    const qsizetype end = begin + std::clamp<qsizetype>(range.length, 0, text.size() - begin);

    enum class Mode { code, string, escape };
    std::vector<Span> spans;
    Mode mode = Mode::code;
    qsizetype tokenStart = begin;
    QChar opener;
    QString word;
    word.reserve(maximumWordLength);
    bool tooLong = false;

    const auto endWord = [&](qsizetype wordEnd) {
        if (!tooLong && !word.isEmpty()) {
            if (const auto kind = classify(word))
                spans.push_back({tokenStart, wordEnd - tokenStart, *kind});
        }
    };

    for (qsizetype i = begin; i < end; ++i) {
        const QChar unit = text[i];
        const qsizetype next = i + 1;
        switch (mode) {
        case Mode::string:
            if (unit == opener) {
                spans.push_back({tokenStart, next - tokenStart, Kind::string});
                mode = Mode::code;
                // A kept word now counts from here: in ab"x"cd the word is "abcd", but its span
                // covers "cd" alone.
                tokenStart = next;
            } else if (unit == u'\\') {
                mode = Mode::escape;
            }
            break;
        case Mode::escape:
            mode = Mode::string;
            break;
        case Mode::code:
            if (syntax.stringBoundary.contains(unit.unicode())) {
                // The word so far is kept: it continues after the string.
                mode = Mode::string;
                opener = unit;
                tokenStart = i;
            } else if (isWordUnit(unit)) {
                // The buffer stops at the limit and the flag stays set until the word ends, so the
                // tail of a long word is not taken for a new word.
                if (word.size() == maximumWordLength)
                    tooLong = true;
                else if (!tooLong)
                    word += unit;
            } else {
                endWord(i);
                tooLong = false;
                // resize(0) keeps the reserved capacity, where clear() would give it up.
                word.resize(0);
                tokenStart = next;
            }
            break;
        }
    }
    // A word that reaches the end of the range has no unit after it to end it, so it is finished
    // here.
    if (mode == Mode::code)
        endWord(end);
    return spans;
}

} // namespace tamb
