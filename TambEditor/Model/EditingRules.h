#pragma once

#include "TambEditor/Model/TextRange.h"

#include <QString>
#include <QStringView>
#include <optional>
#include <variant>

// The editor's rules for structured text, as functions from a text and its selection to a change: indentation
// by a unit of four spaces, bracket pairs, new lines that keep the indentation, a Home that stops at the
// indentation first and a paste that re-indents. Positions are UTF-16 units. Brackets: ( ), [ ], < >, { }.
// Blanks: space and tab. A line is the text's line range (terminators LF, CR, CR LF, U+2028, U+2029,
// U+0085); where a rule walks a text by user-perceived characters, a line break is the character LF alone,
// so a CR LF pair breaks no line there.
namespace tamb {

// A replacement of one range and the selection afterwards.
struct ModificationResult {
    TextRange replacementRange;
    QString replacementString;
    TextRange selectionRange;

    bool operator==(const ModificationResult&) const = default;
};

// The command's ordinary behaviour applies.
struct PlatformBehaviour {
    bool operator==(const PlatformBehaviour&) const = default;
};

// Typing a closer that is already there moves the caret over it.
struct StepOver {
    qsizetype caret = 0;

    bool operator==(const StepOver&) const = default;
};

using TypingResult = std::variant<PlatformBehaviour, ModificationResult, StepOver>;

inline const QString indentationUnit = QStringLiteral("    ");

// Tab over a selection: every line of the selection, an empty one too, gains the unit; the selection covers
// the same text. None when there is no line. (Tab with an empty selection types the unit instead.)
std::optional<ModificationResult> indent(QStringView text, TextRange selection);

// Shift-Tab: a line of the selection loses four leading spaces when something follows them on the line, or
// when it is the last line and consists of exactly four spaces. A selection edge inside removed spaces
// moves to its line's start. None when no line changes.
std::optional<ModificationResult> unindent(QStringView text, TextRange selection);

// Return: a line break followed by the line's indentation, one unit deeper after an opener; before a closer
// the closer moves to a line of its own at the old indentation. Blanks after the selection go. None for an
// empty text.
std::optional<ModificationResult> addLine(QStringView text, TextRange selection);

// Typing `typed` over the selection: an opener inserts its pair with the caret between; a closer typed in
// front of the same closer steps over it (not at the text's start).
TypingResult typedText(QStringView text, TextRange selection, QStringView typed);

// Delete backwards at a caret: the range to delete instead of one character, for an empty pair around or
// before the caret, or a unit of spaces that only blanks precede on the line. None: delete as usual.
std::optional<TextRange> deleteBackwardSelection(QStringView text, TextRange selection);

// The text a paste inserts over the selection, to be inserted as typed text: lone CRs removed, each line's
// own indentation replaced by one unit per open bracket, and the lines after the first indented like the
// selection's line. None when the clipboard holds no text.
std::optional<QString> reindentPaste(QStringView text, TextRange selection,
                                     const std::optional<QString>& clipboardText);

// Home: the caret goes to the line's indentation end, or from there to the line's start.
TextRange smartHome(QStringView text, TextRange selection);

// Shift+Home: the selection grows left to the indentation end, or from there to the line's start, keeping
// its right end. Platform behaviour when the selection begins inside the indentation.
std::variant<PlatformBehaviour, TextRange> smartHomeExtending(QStringView text, TextRange selection);

// The line range of a range: whole lines with their terminators.
TextRange lineRange(QStringView text, TextRange range);

} // namespace tamb
