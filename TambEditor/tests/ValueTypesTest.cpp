/*
 * Checks the small value types behind diagnostics, and the prefix test, without any widget.
 * Severities are made from raw numbers, ordered, and turned into a letter, a mark colour and a
 * background. Messages are compared and hashed, which is what a QSet needs to drop duplicates. The
 * prefix table covers letter case and composed characters.
 */
#include "TambEditor/Model/Diagnostic.h"
#include "TambEditor/Model/HasPrefix.h"

#include <gtest/gtest.h>

using namespace tamb;
using Severity = Diagnostic::Severity;

TEST(Severity, FromRawAndOrder) {
    EXPECT_EQ(severityFromRaw(0), Severity::configuration);
    // The valid raw values run from 0 to 3; a number on either side gives nullopt instead of a
    // severity.
    EXPECT_EQ(severityFromRaw(3), Severity::error);
    EXPECT_EQ(severityFromRaw(4), std::nullopt);
    EXPECT_EQ(severityFromRaw(-1), std::nullopt);
    EXPECT_LT(Severity::warning, Severity::error);
    EXPECT_FALSE(Severity::error < Severity::configuration);
    EXPECT_LT(Severity::configuration, Severity::info);
}

TEST(Severity, Presentation) {
    // Each colour differs, so a background taken from the wrong place in the scheme would show.
    const ColorScheme scheme{Qt::black, Qt::magenta, Qt::yellow, Qt::blue, Qt::green, Qt::cyan};
    struct Case {
        Severity severity;
        const char* letter;
        QColor mark;
        std::optional<QColor> background;
    };
    // Mark colours are fixed and do not come from the scheme. Backgrounds do, and just warnings
    // and errors have one.
    const Case cases[] = {
        {Severity::configuration, "C", QColor(0x555555), std::nullopt},
        {Severity::info, "I", QColor(0x555555), std::nullopt},
        {Severity::warning, "W", QColor(0x996633), QColor(Qt::yellow)},
        {Severity::error, "E", QColor(0xFF0000), QColor(Qt::magenta)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.letter);
        EXPECT_EQ(severityLetter(c.severity), QString::fromUtf8(c.letter));
        EXPECT_EQ(severityMarkColor(c.severity), c.mark);
        EXPECT_EQ(severityBackground(c.severity, scheme), c.background);
    }
}

TEST(DiagnosticMessage, EqualityAndHash) {
    const Diagnostic::Message warning{"Unknown key", "<b>x</b> is not a key", Severity::warning};
    Diagnostic::Message error = warning;
    error.severity = Severity::error;
    EXPECT_EQ(warning, (Diagnostic::Message{"Unknown key", "<b>x</b> is not a key", Severity::warning}));
    // Hashes are comparable only under the same seed, so both calls pass 7.
    EXPECT_EQ(qHash(warning, 7), qHash(Diagnostic::Message(warning), 7));
    EXPECT_NE(warning, error);
    EXPECT_NE(qHash(warning, 7), qHash(error, 7));
    // Title and description are not interchangeable in the hash.
    const Diagnostic::Message swapped{warning.description, warning.title, warning.severity};
    EXPECT_NE(qHash(warning, 7), qHash(swapped, 7));
    // The second warning is dropped because it equals the first and has the same hash, while the
    // error differs by severity alone and stays.
    EXPECT_EQ(QSet<Diagnostic::Message>({warning, error, warning}).size(), 2);
}

TEST(HasPrefix, Table) {
    struct Case {
        const char* text;
        const char* prefix;
        bool caseInsensitive;
        bool expected;
    };
    // An empty prefix never matches, not even an empty text. An e with a combining accent and the
    // single accented letter count as the same character, in either direction, but a bare e is no
    // prefix of the accented one, as that would split a character.
    const Case cases[] = {
        {"", "", false, false},
        {"abc", "", true, false},
        {"Readme.md", "read", false, false},
        {"Readme.md", "read", true, true},
        {"readme", "readme.md", true, false},
        {"e\u0301t\u00e9", "\u00e9", false, true},
        {"\u00e9t\u00e9", "e\u0301", false, true},
        {"\u00c9t\u00e9", "e\u0301", true, true},
        {"e\u0301t\u00e9", "e", false, false},
        {"\U0001F600a", "\U0001F600", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " / " + c.prefix + (c.caseInsensitive ? " ignoring case" : ""));
        EXPECT_EQ(hasPrefix(QString::fromUtf8(c.text), QString::fromUtf8(c.prefix), c.caseInsensitive),
                  c.expected);
    }
}
