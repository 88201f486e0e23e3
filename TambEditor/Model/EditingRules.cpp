/*
 * Computes what an editing command does to a text without changing it: the caller gets a
 * replacement, a range or a caret and applies it. Selections are first clipped to the text, so the
 * index arithmetic that follows stays in bounds. Two views of the text are used side by side:
 * single UTF-16 units for finding lines, blanks and brackets near the caret, and whole
 * user-perceived characters for rewriting blocks in indent, unindent and reindentPaste. Returned
 * replacement ranges and selections are in UTF-16 units, the selection counted in the text after
 * the change.
 */
#include "TambEditor/Model/EditingRules.h"

#include <QTextBoundaryFinder>
#include <algorithm>
#include <vector>

namespace tamb {

namespace {

// Opener first, closer second. No unit is both, so the order in which callers test for them does
// not matter.
constexpr char16_t pairs[][2] = {{u'(', u')'}, {u'[', u']'}, {u'<', u'>'}, {u'{', u'}'}};

std::optional<char16_t> closerOf(char16_t opener) {
    for (const auto& pair : pairs)
        if (pair[0] == opener)
            return pair[1];
    return std::nullopt;
}

bool isOpener(char16_t unit) {
    return closerOf(unit).has_value();
}

bool isCloser(char16_t unit) {
    return std::any_of(std::begin(pairs), std::end(pairs),
                       [unit](const auto& pair) { return pair[1] == unit; });
}

bool isBlank(char16_t unit) {
    return unit == u' ' || unit == u'\t';
}

bool isSurrogate(char16_t unit) {
    return QChar::isSurrogate(unit);
}

bool isTerminator(char16_t unit) {
    return unit == u'\n' || unit == u'\r' || unit == u'\u2028' || unit == u'\u2029' || unit == u'\u0085';
}

char16_t unitAt(QStringView text, qsizetype i) {
    return text[i].unicode();
}

// Whether a line ends right after index i (the CR of a CR LF pair does not end one).
bool endsLine(QStringView text, qsizetype i) {
    const char16_t unit = unitAt(text, i);
    if (unit == u'\r')
        return i + 1 >= text.size() || unitAt(text, i + 1) != u'\n';
    return isTerminator(unit);
}

qsizetype lineStart(QStringView text, qsizetype position) {
    // A position between CR and LF belongs to the line before: in "a\r\nb", position 2 goes back
    // to 0.
    while (position > 0 && !endsLine(text, position - 1))
        --position;
    return position;
}

qsizetype leadingBlanks(QStringView text, qsizetype start) {
    qsizetype end = start;
    while (end < text.size() && isBlank(unitAt(text, end)))
        ++end;
    return end - start;
}

// The text's user-perceived characters, in order.
std::vector<QStringView> characters(QStringView text) {
    // The views point into the text passed in, which must outlive them.
    std::vector<QStringView> found;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.data(), text.size());
    qsizetype start = 0;
    // The finder starts at 0, so the first boundary is the end of the first character. It returns
    // -1 when no boundary is left, which ends the loop; an empty text yields no characters.
    for (qsizetype end = finder.toNextBoundary(); end > 0; end = finder.toNextBoundary()) {
        found.push_back(text.mid(start, end - start));
        start = end;
    }
    return found;
}

bool isUnit(QStringView character, char16_t unit) {
    // A CR LF pair is one character of two units and so matches neither LF nor CR.
    return character.size() == 1 && character[0] == unit;
}

void removeTrailingBlanks(QString& text) {
    qsizetype end = text.size();
    while (end > 0 && isBlank(text[end - 1].unicode()))
        --end;
    text.truncate(end);
}

TextRange clipped(QStringView text, TextRange range) {
    // The length is limited by what is left after the location: {8, 5} in a text of 10 units
    // becomes {8, 2}.
    const qsizetype location = std::clamp<qsizetype>(range.location, 0, text.size());
    return {location, std::clamp<qsizetype>(range.length, 0, text.size() - location)};
}

} // namespace

TextRange lineRange(QStringView text, TextRange range) {
    range = clipped(text, range);
    const qsizetype start = lineStart(text, range.location);
    // The search starts at the last selected unit, so a selection ending right after a line break
    // does not take in the next line: in "ab\ncd", {0, 3} gives {0, 3}, while a caret at 3 gives
    // {3, 2}.
    qsizetype end = range.length > 0 ? range.end() - 1 : range.location;
    while (end < text.size() && !isTerminator(unitAt(text, end)))
        ++end;
    if (end < text.size())
        end += unitAt(text, end) == u'\r' && end + 1 < text.size() && unitAt(text, end + 1) == u'\n' ? 2 : 1;
    return {start, end - start};
}

std::optional<ModificationResult> indent(QStringView text, TextRange selection) {
    selection = clipped(text, selection);
    const TextRange lines = lineRange(text, selection);
    QString block;
    qsizetype count = 0;
    bool atLineStart = true;
    for (const QStringView character : characters(text.mid(lines.location, lines.length))) {
        // The unit is added when a line's first character arrives, its own LF included. So an
        // empty line gains it, and a final LF adds none for the nothing after it.
        if (atLineStart) {
            block += indentationUnit;
            ++count;
        }
        atLineStart = isUnit(character, u'\n');
        block += character;
    }
    // Happens when the line range is empty: an empty text, or a caret after the last terminator.
    if (count == 0)
        return std::nullopt;
    // The first unit lies before the selection and shifts it; the others fall inside and lengthen
    // it. For "a\nb" fully selected, {0, 3} becomes {4, 7}.
    return ModificationResult{lines, block, {selection.location + 4, selection.length + (count - 1) * 4}};
}

std::optional<ModificationResult> unindent(QStringView text, TextRange selection) {
    selection = clipped(text, selection);
    const TextRange lines = lineRange(text, selection);
    // Up to four characters of a line are held in buffer until the next one shows whether they are
    // indentation to drop. For "    a" the a triggers the flush: the spaces are dropped, 0 goes
    // into removedAt, and the rest of the line is copied as it is.
    QString result;
    std::vector<qsizetype> removedAt; // positions in the text of the removed units
    QString buffer;
    qsizetype bufferStart = lines.location;
    qsizetype bufferCharacters = 0;
    bool copyingRest = false;
    qsizetype position = lines.location;
    const auto flushBuffer = [&] {
        if (buffer == indentationUnit)
            removedAt.push_back(bufferStart);
        else
            result += buffer;
        buffer.clear();
        bufferCharacters = 0;
    };
    for (const QStringView character : characters(text.mid(lines.location, lines.length))) {
        if (isUnit(character, u'\n') || isUnit(character, u'\r')) {
            // The line ended before a fifth character, so the held ones go back unchanged, even if
            // they are four spaces.
            result += buffer;
            result += character;
            buffer.clear();
            bufferCharacters = 0;
            copyingRest = false;
            // position still points at the line break here, so the next line begins one unit
            // further.
            bufferStart = position + 1;
        } else if (copyingRest) {
            result += character;
        } else if (bufferCharacters < 4) {
            buffer += character;
            ++bufferCharacters;
        } else {
            flushBuffer();
            result += character;
            copyingRest = true;
        }
        position += character.size();
    }
    // The last line may end without a break. Four spaces still held here are removed, which is how
    // a last line of exactly four spaces loses them.
    flushBuffer();
    if (removedAt.empty())
        return std::nullopt;
    // A position maps past the removed units before it; one inside removed spaces moves to their start.
    const auto mapped = [&](qsizetype at) {
        // Each removed unit shifts a later position by 4 and one inside it by its distance from
        // the start. With units removed at 0 and 10, position 12 shifts by 4 + 2 to 6, where the
        // second line now starts.
        qsizetype shift = 0;
        for (const qsizetype start : removedAt)
            shift += std::clamp<qsizetype>(at - start, 0, 4);
        return at - shift;
    };
    const qsizetype start = mapped(selection.location);
    return ModificationResult{lines, result, {start, mapped(selection.end()) - start}};
}

std::optional<ModificationResult> addLine(QStringView text, TextRange selection) {
    if (text.isEmpty())
        return std::nullopt;
    selection = clipped(text, selection);
    const qsizetype location = selection.location;
    const qsizetype start = lineStart(text, location);
    // The whole indentation is copied even when the caret stands inside it: "    a" with the caret
    // at 2 becomes "  \n    a", as the blanks after the caret are replaced.
    const QString indentation = text.mid(start, leadingBlanks(text, start)).toString();

    // Starts at -1 for a caret at the text's start, where there is no opener to find. Line breaks
    // are not blanks, so neither this search nor the one forward leaves the line.
    qsizetype back = location - 1;
    while (back >= 0 && (isBlank(unitAt(text, back)) || isSurrogate(unitAt(text, back))))
        --back;
    const bool afterOpener = back >= 0 && isOpener(unitAt(text, back));

    qsizetype forward = location;
    while (forward < text.size() && (isBlank(unitAt(text, forward)) || isSurrogate(unitAt(text, forward))))
        ++forward;
    const bool beforeCloser = forward < text.size() && isCloser(unitAt(text, forward));

    // Taking the following blanks too puts the next text, or a closer, directly behind the new
    // indentation.
    qsizetype replacedEnd = selection.end();
    while (replacedEnd < text.size() && isBlank(unitAt(text, replacedEnd)))
        ++replacedEnd;

    const QString newIndentation = afterOpener ? indentation + indentationUnit : indentation;
    // For "{}" with the caret at 1 this becomes a break, four spaces and a break: the closer drops
    // to the old indentation and the caret lands at 1 + 1 + 4 = 6, on the middle line.
    QString replacement = QStringLiteral("\n") + newIndentation;
    if (beforeCloser)
        replacement += QStringLiteral("\n") + indentation;
    return ModificationResult{
        {location, replacedEnd - location}, replacement, {location + 1 + newIndentation.size(), 0}};
}

TypingResult typedText(QStringView text, TextRange selection, QStringView typed) {
    selection = clipped(text, selection);
    // Longer input, such as several characters at once, gets no bracket handling.
    if (typed.size() == 1) {
        const char16_t unit = typed[0].unicode();
        if (const auto closer = closerOf(unit)) {
            // Replaces a selection with the empty pair; the selected text is not wrapped.
            return ModificationResult{
                selection, QString(QChar(unit)) + QChar(*closer), {selection.location + 1, 0}};
        }
        const qsizetype at = selection.location;
        if (selection.length == 0 && at > 0 && at < text.size() && isCloser(unit) && unitAt(text, at) == unit)
            return StepOver{at + 1};
    }
    return PlatformBehaviour{};
}

std::optional<TextRange> deleteBackwardSelection(QStringView text, TextRange selection) {
    selection = clipped(text, selection);
    const qsizetype at = selection.location;
    // Half of a surrogate pair before the caret is left to ordinary deletion, which this function
    // signals by returning none.
    if (selection.length != 0 || at == 0 || isSurrogate(unitAt(text, at - 1)))
        return std::nullopt;
    const char16_t previous = unitAt(text, at - 1);
    // closerOf gives none for anything but an opener, and none equals no unit, so the comparison
    // also checks for an opener. "()" gives {0, 2} with the caret at 1 here, and at 2 through the
    // next test.
    if (at < text.size() && !isSurrogate(unitAt(text, at)) && closerOf(previous) == unitAt(text, at))
        return TextRange{at - 1, 2};
    if (at >= 2 && closerOf(unitAt(text, at - 2)) == previous)
        return TextRange{at - 2, 2};
    if (isBlank(previous) && at >= 4 && text.mid(at - 4, 4) == indentationUnit) {
        const qsizetype start = lineStart(text, at);
        // True when the line's blanks reach at least to the four spaces. "\t    " with the caret
        // at 5 passes, 5 >= 1, and gives {1, 4}; "a    " fails, 0 >= 1, so a single space goes.
        if (leadingBlanks(text, start) >= at - 4 - start)
            return TextRange{at - 4, 4};
    }
    return std::nullopt;
}

std::optional<QString> reindentPaste(QStringView text, TextRange selection,
                                     const std::optional<QString>& clipboardText) {
    if (!clipboardText)
        return std::nullopt;
    selection = clipped(text, selection);
    const qsizetype start = lineStart(text, selection.location);
    const QStringView base = text.mid(start, leadingBlanks(text, start));

    // CRs go first, as text of their own; the CR of a CR LF pair is part of one character and stays.
    QString withoutCr;
    for (const QStringView character : characters(*clipboardText))
        if (!isUnit(character, u'\r'))
            withoutCr += character;

    // This pass rebuilds the indentation from brackets alone: an opener at a line's end deepens
    // the following lines, a closer at a line's start takes one level back. Brackets elsewhere in
    // a line do not count. "{\na\n}" becomes "{\n    a\n}".
    QString reindented;
    int depth = 0;
    bool atLineStart = true;
    for (const QStringView character : characters(withoutCr)) {
        if (isUnit(character, u'\n')) {
            // Trailing blanks must go before the opener test below, or "{  " would not count as
            // ending in an opener. An empty line is filled to the current depth instead.
            if (atLineStart)
                reindented += indentationUnit.repeated(depth);
            else
                removeTrailingBlanks(reindented);
            atLineStart = true;
            if (!reindented.isEmpty() && isOpener(reindented.back().unicode()))
                ++depth;
            reindented += u'\n';
        } else if (atLineStart && character.size() == 1 && isBlank(character[0].unicode())) {
            continue; // the pasted line's own indentation
        } else if (atLineStart) {
            // The depth drops before the indentation is written, so the closer lines up with its
            // opener's line. Surplus closers stop at 0.
            if (character.size() == 1 && isCloser(character[0].unicode()))
                depth = std::max(depth - 1, 0);
            // Nothing written yet means this text lands at the caret, where the line already has
            // its indentation.
            if (!reindented.isEmpty())
                reindented += indentationUnit.repeated(depth);
            atLineStart = false;
            reindented += character;
        } else {
            reindented += character;
        }
    }
    if (base.isEmpty())
        return reindented;

    // A second pass puts the selection line's indentation before the lines after the first, empty
    // ones too. With a base of two spaces, "{\n    a\n}" becomes "{\n      a\n  }".
    QString result;
    atLineStart = true;
    bool firstLine = true;
    for (const QStringView character : characters(reindented)) {
        if (isUnit(character, u'\n')) {
            if (atLineStart)
                result += base;
            atLineStart = true;
            firstLine = false;
        } else if (atLineStart) {
            if (!firstLine)
                result += base;
            atLineStart = false;
        }
        result += character;
    }
    return result;
}

TextRange smartHome(QStringView text, TextRange selection) {
    selection = clipped(text, selection);
    const qsizetype start = lineStart(text, selection.location);
    const qsizetype indentationEnd = start + leadingBlanks(text, start);
    // In "    ab" a caret at 6 goes to 4 and then to 0; one at 2, inside the indentation, goes to
    // 4. A non-empty selection collapses to the indentation end.
    if (selection.length == 0 && selection.location == indentationEnd)
        return {start, 0};
    return {indentationEnd, 0};
}

std::variant<PlatformBehaviour, TextRange> smartHomeExtending(QStringView text, TextRange selection) {
    selection = clipped(text, selection);
    const qsizetype start = lineStart(text, selection.location);
    const qsizetype indentationEnd = start + leadingBlanks(text, start);
    if (selection.location < indentationEnd)
        return PlatformBehaviour{};
    // The length is recomputed from the old end, which therefore stays put: in "    ab", {6, 0}
    // becomes {4, 2} and then {0, 6}.
    const qsizetype newStart = selection.location == indentationEnd ? start : indentationEnd;
    return TextRange{newStart, selection.end() - newStart};
}

} // namespace tamb
