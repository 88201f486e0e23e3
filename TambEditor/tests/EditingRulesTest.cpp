/*
 * Checks the editing rules as plain functions from a text and a selection to a change, with no
 * editor widget. In the tables one string holds both text and selection, with | for a caret and [
 * ] around a selection. parseMarked splits it, a rule runs, the change is applied to a copy, and
 * marked writes the result back, so one comparison covers text and selection together. The words
 * "unchanged" and "platform" are the expected results where a rule returns no change of its own.
 * Two further tests run the rules over random texts, checking that ranges stay in bounds and that
 * unindent reverses indent.
 */
#include "TambEditor/Model/EditingRules.h"

#include "MarkedText.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <gtest/gtest.h>
#include <random>

using namespace tamb;
using tamb::test::marked;
using tamb::test::parseMarked;

namespace {

// Takes the text by value, so the caller's original stays intact and can still be measured or
// marked. replacementRange counts in the text before the change.
QString replaced(QString text, const ModificationResult& change) {
    return text.replace(change.replacementRange.location, change.replacementRange.length,
                        change.replacementString);
}

// selectionRange counts in the text after the change, so it is marked in the replaced string.
// Indenting "[a\nb]" turns the selection {0, 3} into {4, 7}: the first four spaces stay outside
// it, the second four fall inside.
std::string shown(const QString& text, const std::optional<ModificationResult>& change, const char* none) {
    if (!change)
        return none;
    return marked(replaced(text, *change), change->selectionRange);
}

// Typing as the editor does it: the pair or the step, else the text replaces the selection.
std::string typed(const QString& text, TextRange selection, const QString& input) {
    const TypingResult result = typedText(text, selection, input);
    if (const auto* change = std::get_if<ModificationResult>(&result))
        return marked(replaced(text, *change), change->selectionRange);
    // A step over changes no text and only moves the caret: a ) typed in "(|)" gives caret 2,
    // shown as "()|".
    if (const auto* step = std::get_if<StepOver>(&result))
        return marked(text, {step->caret, 0});
    // Reached when the rule offers neither a change nor a step. The Paste test compares against
    // this exact word, so both must change together.
    return "platform";
}

struct ChangeCase {
    const char* what;
    const char* before;
    const char* after;
};

// An empty result is compared as the text of none, so none must be the same word the rows use in
// their after column.
void expectChanges(const std::vector<ChangeCase>& cases,
                   const std::function<std::optional<ModificationResult>(QStringView, TextRange)>& rule,
                   const char* none) {
    for (const ChangeCase& c : cases) {
        // The rows share one assertion, so a failure is told apart only by this name.
        SCOPED_TRACE(c.what);
        const auto [text, selection] = parseMarked(c.before);
        EXPECT_EQ(shown(text, rule(text, selection), none), c.after);
    }
}

} // namespace

// Empty lines between others are indented, an empty last line is not. CR LF counts as no break
// here, so "a\r\nb" gets its four spaces once, although lineRange treats the same pair as a line
// terminator.
TEST(EditingRules, Indent) {
    expectChanges(
        {
            {"two lines stay selected", "[a\nb]", "    [a\n    b]"},
            {"an empty line is indented too", "[a\n\nb]", "    [a\n    \n    b]"},
            {"mid-line selection covers the same text", "x[ab]y", "    x[ab]y"},
            {"a selection ending after a break leaves the next line", "[a\n]b", "    [a\n]b"},
            {"a CR LF pair breaks no line", "[a\r\nb]", "    [a\r\nb]"},
            {"tab-led line", "[\tx]", "    [\tx]"},
            {"the empty last line", "a\n|", "unchanged"},
        },
        indent, "unchanged");
}

// A line loses exactly four leading spaces or none: three stay, eight leave four. A selection end
// inside the removed spaces falls back to the line start, so "  [  ab]" goes from {2, 4} to {0,
// 2}. A line of just four spaces keeps them before LF or a lone CR, but loses them at the end of
// the text or before CR LF.
TEST(EditingRules, Unindent) {
    expectChanges(
        {
            {"undoes Tab over two lines", "    [a\n    b]", "[a\nb]"},
            {"a tab-led line is left alone", "[\tx\n    y]", "[\tx\ny]"},
            {"four spaces and a break stay", "[    \n]", "unchanged"},
            {"a last line of four spaces loses them", "a\n    |", "a\n|"},
            {"fewer than four spaces", "   |x", "unchanged"},
            {"caret after the indentation", "    |ab", "|ab"},
            {"only four of eight spaces go", "[        a]", "[    a]"},
            {"start inside the removed spaces goes to the line start", "  [  ab]", "[ab]"},
            {"end inside removed spaces goes to its line start", "[ab\n  ]  cd", "[ab\n]cd"},
            {"a caret inside removed spaces", "  |  ab", "|ab"},
            {"four spaces before CR LF go: CR LF is no break", "|    \r\n", "|\r\n"},
            {"a lone CR ends a line", "[    \r    a]", "[    \ra]"},
        },
        unindent, "unchanged");
}

// The new line repeats the current line's indentation and adds four after an opener. In "  (|)"
// the caret lands behind 2 + 4 = 6 spaces, and the closer moves to a third line with the original
// 2.
TEST(EditingRules, AddLine) {
    expectChanges(
        {
            {"between brackets on a 2-space line", "  (|)", "  (\n      |\n  )"},
            {"blanks before the closer go", "  (|   )", "  (\n      |\n  )"},
            {"end of a 4-space line", "    ab|", "    ab\n    |"},
            {"after an opener and blanks", "{  |", "{  \n    |"},
            {"a selection is replaced", "a[bc]d", "a\n|d"},
            {"an emoji is skipped looking back", "(😀|", "(😀\n    |"},
            {"tab indentation is kept", "\tx|", "\tx\n\t|"},
            {"second line's indentation", "x\n  y|", "x\n  y\n  |"},
            {"empty text", "|", "platform"},
        },
        addLine, "platform");
}

// An opener makes a pair and replaces a selection, while stepping over needs a bare caret with the
// same closer after it and some text before it. Input of two characters gets neither.
TEST(EditingRules, Typing) {
    struct Case {
        const char* what;
        const char* before;
        const char* typed;
        const char* after;
    };
    const Case cases[] = {
        {"( pairs", "a|b", "(", "a(|)b"},
        {") steps over", "(|)", ")", "()|"},
        {"a third ) inserts", "()|", ")", "platform"},
        {"< pairs anywhere", "x|y", "<", "x<|>y"},
        {"> steps over", "<|>", ">", "<>|"},
        {"the pair replaces a selection", "a[bc]d", "{", "a{|}d"},
        {"no step over at the text's start", "|)", ")", "platform"},
        {"another closer inserts", "(|)", "}", "platform"},
        {"no step over a selection", "a[)]", ")", "platform"},
        {"two characters", "|", "()", "platform"},
        {"plain letter", "a|", "b", "platform"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto [text, selection] = parseMarked(c.before);
        EXPECT_EQ(typed(text, selection, QString::fromUtf8(c.typed)), c.after);
    }
}

// The result is the range to delete, not a change. Leading spaces go four at a time, but spaces
// after text do not. The emoji rows put a surrogate half next to the caret, which must not be
// taken for part of a pair.
TEST(EditingRules, DeleteBackward) {
    struct Case {
        const char* what;
        const char* before;
        const char* widened;
    };
    const Case cases[] = {
        {"inside ()", "(|)", "[()]"},
        {"right after ()", "()|", "[()]"},
        {"inside <>", "a<|>", "a[<>]"},
        {"mismatched brackets", "(|>", "platform"},
        {"8 leading spaces lose 4", "        |", "    [    ]"},
        {"after a tab and four spaces", "\t    |", "\t[    ]"},
        {"on a later line", "a\n        |x", "a\n    [    ]x"},
        {"4 spaces after text lose 1", "ab    |", "platform"},
        {"3 spaces", "   |", "platform"},
        {"a selection", "[ab]", "platform"},
        {"text start", "|()", "platform"},
        {"after an emoji", "(😀|", "platform"},
        {"before an emoji", "(|😀", "platform"},
        {"a pair after an emoji", "😀()|", "😀[()]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto [text, selection] = parseMarked(c.before);
        const auto widened = deleteBackwardSelection(text, selection);
        // No widened range means the rule leaves the deletion to the ordinary backspace.
        EXPECT_EQ(widened ? marked(text, *widened) : "platform", c.widened);
    }
}

// The base is the target line's indentation and each open bracket adds four: at two spaces, the a
// in "{\n  a\n}" gets 2 + 4 = 6 and the closer 2, whatever blanks the clipboard had.
TEST(EditingRules, Paste) {
    struct Case {
        const char* what;
        const char* before;
        std::optional<const char*> clipboard;
        const char* after;
    };
    const Case cases[] = {
        {"three lines at a 2-space indent", "  |", "{\n  a\n}", "  {\n      a\n  }|"},
        {"( gives the pair", "|", "(", "(|)"},
        {"CR LF text: only its first line changes", "  |", "  a\r\n  b\r\n", "  a\r\n  b\r\n|"},
        {"lone CRs dropped", "|", "a\rb", "ab|"},
        {"no text: nothing", "a|b", std::nullopt, "unchanged"},
        {"inner lines lose trailing blanks, the last keeps them", "|", "a  \nb  ", "a\nb  |"},
        {"an empty line gets the depth", "|", "{\n\n}", "{\n    \n}|"},
        {"depth never below 0", "|", "}\n}", "}\n}|"},
        {"the selection is replaced", "a[bc]d", "x", "ax|d"},
        {"an empty first line receives the base", "  |", "\nx", "    \n  x|"},
        {"tab indentation as the base", "\t|", "{\nx\n}", "\t{\n\t    x\n\t}|"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto [text, selection] = parseMarked(c.before);
        // A missing clipboard text is passed on as nullopt, which is distinct from an empty
        // string.
        const std::optional<QString> clipboard =
            c.clipboard ? std::optional(QString::fromUtf8(*c.clipboard)) : std::nullopt;
        const std::optional<QString> inserted = reindentPaste(text, selection, clipboard);
        std::string after = "unchanged";
        if (inserted) {
            // The reindented text goes through the typing rule first, because a pasted "(" must
            // give the pair "(|)".
            after = typed(text, selection, *inserted);
            // With no pair or step, the text replaces the selection and the caret goes behind it,
            // at selection.location plus the inserted length.
            if (after == "platform")
                after = marked(QString(text).replace(selection.location, selection.length, *inserted),
                               {selection.location + inserted->size(), 0});
        }
        EXPECT_EQ(after, c.after);
    }
}

// Home leaves a caret, while Shift-Home keeps the selection's right end and moves the left one.
// Hence "    [ab]" gives a caret at 4 for Home, but {0, 6} for Shift-Home.
TEST(EditingRules, SmartHome) {
    struct Case {
        const char* what;
        const char* before;
        const char* home;
        const char* shiftHome;
    };
    const Case cases[] = {
        {"from the line's end", "    ab|", "    |ab", "    [ab]"},
        {"from the indentation end", "    |ab", "|    ab", "[    ]ab"},
        {"from the line start", "|    ab", "    |ab", "platform"},
        {"inside the indentation", "  |  ab", "    |ab", "platform"},
        {"a selection keeps its right end", "    a[b]", "    |ab", "    [ab]"},
        {"a selection from the indentation end", "    [ab]", "    |ab", "[    ab]"},
        {"a later line", "x\n  a|", "x\n  |a", "x\n  [a]"},
        {"no indentation", "ab|", "|ab", "[ab]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto [text, selection] = parseMarked(c.before);
        EXPECT_EQ(marked(text, smartHome(text, selection)), c.home);
        const auto extended = smartHomeExtending(text, selection);
        const auto* range = std::get_if<TextRange>(&extended);
        // The result holds something other than a range where the left end is at the line start or
        // inside the indentation.
        EXPECT_EQ(range ? marked(text, *range) : "platform", c.shiftHome);
    }
}

// Each result is the next input. The second line starts at 2 and its text at 6, so a caret from 8
// goes to 6, then 2, then alternates.
TEST(EditingRules, HomeCycles) {
    const QString text = QStringLiteral("x\n    ab");
    TextRange caret{text.size(), 0};
    std::vector<qsizetype> stops;
    for (int i = 0; i < 4; ++i) {
        caret = smartHome(text, caret);
        stops.push_back(caret.location);
    }
    EXPECT_EQ(stops, (std::vector<qsizetype>{6, 2, 6, 2}));
}

// The range includes the line's terminator, and CR LF is never split, even with the caret between
// the two. After a final break the range is empty.
TEST(EditingRules, LineRange) {
    struct Case {
        const char* what;
        const char* before;
        const char* lines;
    };
    const Case cases[] = {
        {"LF", "a\nb|c\nd", "a\n[bc\n]d"},
        {"CR LF is one terminator", "a|\r\nb", "[a\r\n]b"},
        {"a caret between CR and LF", "a\r|\nb", "[a\r\n]b"},
        {"lone CR", "a\rb|", "a\r[b]"},
        {"line and paragraph separators, NEL", "a\u2028b\u2029c|\u0085d", "a\u2028b\u2029[c\u0085]d"},
        {"a selection ending after a break", "[a\n]b", "[a\n]b"},
        {"a caret at the end after a break", "a\n|", "a\n|"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto [text, selection] = parseMarked(c.before);
        EXPECT_EQ(marked(text, lineRange(text, selection)), c.lines);
    }
}

namespace {

// A range ending exactly at size is valid, as a caret may stand behind the last unit.
bool inside(TextRange range, qsizetype size) {
    return range.location >= 0 && range.length >= 0 && range.end() <= size;
}

QString randomText(std::mt19937& random) {
    static const QStringList fragments = {"a", "b", " ", "\t", "\n", "(", ")",
                                          "[", "]", "<", ">",  "{",  "}", "😀"};
    // The size drawn below counts fragments, not units: the emoji takes two UTF-16 units, so 14
    // fragments can give up to 28.
    QString text;
    const int size = std::uniform_int_distribution(0, 14)(random);
    for (int i = 0; i < size; ++i)
        text += fragments[std::uniform_int_distribution<qsizetype>(0, fragments.size() - 1)(random)];
    return text;
}

// Ordering the two draws gives a valid range, for example 5 and 2 become {2, 3}, and equal draws
// give a caret. An end may fall between the halves of an emoji, so the rules must cope with that
// too.
TextRange randomSelection(std::mt19937& random, qsizetype size) {
    const qsizetype a = std::uniform_int_distribution<qsizetype>(0, size)(random);
    const qsizetype b = std::uniform_int_distribution<qsizetype>(0, size)(random);
    return {std::min(a, b), std::abs(a - b)};
}

} // namespace

TEST(EditingRules, RangesStayInsideRandomTexts) {
    // The fixed seed makes a failing round repeat on the next run with the same standard library.
    std::mt19937 random(58);
    for (int round = 0; round < 3000; ++round) {
        const QString text = randomText(random);
        const TextRange selection = randomSelection(random, text.size());
        SCOPED_TRACE(marked(text, selection));
        // The two ranges are measured against different texts: the replacement against the
        // original, the selection against the edited copy. No change counts as a pass.
        const auto check = [&](const std::optional<ModificationResult>& change) {
            if (!change)
                return;
            EXPECT_TRUE(inside(change->replacementRange, text.size()));
            EXPECT_TRUE(inside(change->selectionRange, replaced(text, *change).size()));
        };
        check(indent(text, selection));
        check(unindent(text, selection));
        check(addLine(text, selection));
        for (const QString input : {"(", ")", "<", ">", "]"}) {
            const TypingResult typing = typedText(text, selection, input);
            if (const auto* change = std::get_if<ModificationResult>(&typing))
                check(*change);
            if (const auto* step = std::get_if<StepOver>(&typing)) {
                EXPECT_TRUE(inside({step->caret, 0}, text.size()));
            }
        }
        if (const auto widened = deleteBackwardSelection(text, selection)) {
            EXPECT_TRUE(inside(*widened, text.size()));
        }
        EXPECT_TRUE(inside(smartHome(text, selection), text.size()));
        const auto extended = smartHomeExtending(text, selection);
        if (const auto* range = std::get_if<TextRange>(&extended)) {
            EXPECT_TRUE(inside(*range, text.size()));
        }
        EXPECT_TRUE(inside(lineRange(text, selection), text.size()));
    }
}

TEST(EditingRules, UnindentUndoesIndentOfLinesWithText) {
    std::mt19937 random(14);
    int checked = 0;
    for (int round = 0; round < 3000; ++round) {
        const QString text = randomText(random);
        const TextRange selection = randomSelection(random, text.size());
        const TextRange lines = lineRange(text, selection);
        const QString block = text.mid(lines.location, lines.length);
        // Indent puts four spaces on an empty line, and unindent leaves a line of four spaces and
        // a break alone, so such blocks cannot make the round trip. An empty block is an empty
        // last line, which indent does not change.
        if (block.isEmpty() || block.startsWith(u'\n') || block.contains(QStringLiteral("\n\n")))
            continue;
        SCOPED_TRACE(marked(text, selection));
        const auto indented = indent(text, selection);
        // An assertion that ends the test, since the optional is dereferenced next.
        ASSERT_TRUE(indented);
        const QString indentedText = replaced(text, *indented);
        // Starts from the selection indent returned, so the round trip also covers how both rules
        // move it.
        const auto restored = unindent(indentedText, indented->selectionRange);
        ASSERT_TRUE(restored);
        EXPECT_EQ(marked(replaced(indentedText, *restored), restored->selectionRange),
                  marked(text, selection));
        ++checked;
    }
    // Keeps the test from passing with hardly a round compared, should the filter above skip too
    // many.
    EXPECT_GT(checked, 500);
}
