#include "Tovra/Popups/ByteTextField.h"

#include "Tovra/Popups/CompletionTextField.h"
#include "Tovra/Popups/ShownBytes.h"
#include "Tovra/tests/WidgetApplication.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QTest>
#include <cctype>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace tovra {
namespace {

// Keys for a field: a text is typed, a name in braces is one key ("{Home}", "{Right}", "{Paste}"), and
// "{Right3}" presses it three times.
void press(QLineEdit& field, const std::string& keys) {
    for (std::size_t i = 0; i < keys.size();) {
        if (keys[i] != '{') {
            const std::size_t next = keys.find('{', i);
            // Characters beyond ASCII (a control picture) come as a key that carries the text.
            for (const QChar c : QString::fromStdString(keys.substr(i, next - i))) {
                QKeyEvent event(QEvent::KeyPress, c.unicode() < 0x80 ? int(c.toUpper().unicode()) : 0,
                                Qt::NoModifier, QString(c));
                QApplication::sendEvent(&field, &event);
            }
            i = next == std::string::npos ? keys.size() : next;
            continue;
        }
        const std::size_t close = keys.find('}', i);
        std::string key = keys.substr(i + 1, close - i - 1);
        i = close + 1;
        int times = 1;
        if (!key.empty() && std::isdigit(static_cast<unsigned char>(key.back()))) {
            times = key.back() - '0';
            key.pop_back();
        }
        for (int n = 0; n < times; ++n) {
            if (key == "Home")
                QTest::keyClick(&field, Qt::Key_Home);
            else if (key == "End")
                QTest::keyClick(&field, Qt::Key_End);
            else if (key == "Right")
                QTest::keyClick(&field, Qt::Key_Right);
            else if (key == "Left")
                QTest::keyClick(&field, Qt::Key_Left);
            else if (key == "Delete")
                QTest::keyClick(&field, Qt::Key_Delete);
            else if (key == "Backspace")
                QTest::keyClick(&field, Qt::Key_Backspace);
            else if (key == "SelectAll")
                QTest::keyClick(&field, Qt::Key_A, Qt::ControlModifier);
            else if (key == "Undo")
                QTest::keyClick(&field, Qt::Key_Z, Qt::ControlModifier);
            else if (key == "Paste")
                QTest::keyClick(&field, Qt::Key_V, Qt::ControlModifier);
            else
                ADD_FAILURE() << "no key " << key;
        }
    }
}

// A rename field shows the name's line feed, tab or byte that is not UTF-8 by a symbol and gives back
// exactly the user's change: a symbol it put there stands for the name's own bytes wherever the edit was,
// one the user typed or pasted is that character.
TEST(ByteTextFieldTest, AnEditChangesExactlyWhatTheUserChanged) {
    test::WidgetApplication app;
    const std::string picture = "\u240A"; // what the field shows for a line feed, typed as a character
    struct Case {
        const char* what;
        std::string name;
        std::string keys;
        std::string renamed;
        std::string clipboard = {};
    };
    const std::vector<Case> cases = {
        {"unchanged", "ctl\nname", "", "ctl\nname"},
        {"both ends", "ctl\nname", "{Home}A{End}Z", "Actl\nnameZ"},
        {"both ends, a tab", "ctl\tname", "{Home}A{End}Z", "Actl\tnameZ"},
        {"the start only", "ctl\nname", "{Home}A", "Actl\nname"},
        {"the end only", "ctl\nname", "{End}Z", "ctl\nnameZ"},
        {"the middle, before the symbol", "ctl\nname", "{Home}{Right3}_", "ctl_\nname"},
        {"the middle, after the symbol", "ctl\nname", "{Home}{Right4}_", "ctl\n_name"},
        {"the symbol deleted", "ctl\nname", "{Home}{Right3}{Delete}", "ctlname"},
        {"the symbol deleted backwards", "ctl\nname", "{Home}{Right4}{Backspace}", "ctlname"},
        {"a picture typed at the start", "ctl\nname", "{Home}" + picture, picture + "ctl\nname"},
        {"a picture typed before its twin", "ctl\nname", "{Home}{Right3}" + picture,
         "ctl" + picture + "\nname"},
        {"a picture typed after its twin", "ctl\nname", "{Home}{Right4}" + picture,
         "ctl\n" + picture + "name"},
        {"the symbol replaced by a typed picture", "ctl\nname", "{Home}{Right3}{Delete}" + picture,
         "ctl" + picture + "name"},
        {"a picture pasted", "ctl\nname", "{End}{Paste}", "ctl\nname" + picture + "x", picture + "x"},
        {"pasted over everything", "ctl\nname", "{SelectAll}{Paste}", "new" + picture, "new" + picture},
        {"typed over everything", "ctl\nname", "{SelectAll}plain", "plain"},
        {"undone", "ctl\nname", "{Home}A{Undo}", "ctl\nname"},
        {"a byte that is not UTF-8, both ends", "\xff.txt", "{Home}A{End}Z", "A\xff.txtZ"},
        {"two bytes, the middle", "\xfe\xff", "{Home}{Right4}-", "\xfe-\xff"},
        {"a byte's symbol cut into is typed text", "\xff.txt", "{Home}{Right4}{Backspace}", "\\xF.txt"},
        {"a byte's form typed is text", "a.txt", "{Home}\\xFF", "\\xFFa.txt"},
    };
    for (const Case& c : cases) {
        ByteTextField field;
        field.setBytes(c.name);
        if (!c.clipboard.empty())
            QApplication::clipboard()->setText(QString::fromStdString(c.clipboard));
        press(field, c.keys);
        EXPECT_EQ(field.bytes(), c.renamed) << c.what << ": " << field.text().toStdString();
    }
}

// What the field shows: a line feed, a tab and a byte that is not UTF-8 by symbols, a real U+FFFD as itself.
TEST(ByteTextFieldTest, ShowsWhatWouldDrawAsNothingOrAsAnotherName) {
    test::WidgetApplication app;
    struct Case {
        std::string bytes;
        QString shown;
    };
    const Case cases[] = {
        {"nl\ndir", QString::fromUtf8("nl\u240Adir")},
        {"/tmp/a\tb/", QString::fromUtf8("/tmp/a\u2409b/")},
        {"\xff.txt", "\\xFF.txt"},
        {"\uFFFD.txt", QString::fromUtf8("\uFFFD.txt")},
        {"plain", "plain"},
    };
    for (const Case& c : cases) {
        ByteTextField field;
        field.setBytes(c.bytes);
        EXPECT_EQ(field.text(), c.shown) << c.bytes;
        EXPECT_EQ(field.bytes(), c.bytes) << c.bytes;
        // Set again over itself, the field still stands for the bytes.
        field.setText(field.text());
        field.setBytes(c.bytes);
        EXPECT_EQ(field.bytes(), c.bytes) << c.bytes;
    }
}

// Pasted text with a line feed shows it by its symbol once the paste is done, and the symbol stands for it.
TEST(ByteTextFieldTest, APastedLineFeedIsShownByItsSymbol) {
    test::WidgetApplication app;
    ByteTextField field;
    field.setBytes("a");
    QApplication::clipboard()->setText(QString::fromUtf8("x\ny\u240A"));
    press(field, "{End}{Paste}");
    EXPECT_EQ(field.bytes(), "ax\ny\u240A") << "at once";
    QCoreApplication::processEvents();
    EXPECT_EQ(field.text(), QString::fromUtf8("ax\u240Ay\u240A"));
    EXPECT_EQ(field.bytes(), "ax\ny\u240A");
    press(field, "{Home}-");
    EXPECT_EQ(field.bytes(), "-ax\ny\u240A");
}

// A completion puts bytes in: a folder whose name holds a line feed is shown by its symbol and stays that
// folder, and the part the completion replaced is counted in the bytes, not in the symbols' length.
TEST(ByteTextFieldTest, ACompletionInsertsBytes) {
    test::WidgetApplication app;
    CompletionTextField field;
    field.setBytes("/srv/\xff/c");
    field.applyCandidate({"ctl\nname", "ctl\nname/", {7, 1}});
    EXPECT_EQ(field.text(), QString::fromUtf8("/srv/\\xFF/ctl\u240Aname/"));
    EXPECT_EQ(field.bytes(), "/srv/\xff/ctl\nname/");
    press(field, "x");
    EXPECT_EQ(field.bytes(), "/srv/\xff/ctl\nname/x");
}

// ShownBytes on its own: where to look for a byte's place in the text.
TEST(ShownBytesTest, PlacesOfBytesInTheText) {
    const ShownBytes shown(std::string("a\xff\nb"));
    ASSERT_EQ(shown.text(), QString::fromUtf8("a\\xFF\u240Ab"));
    const std::pair<std::size_t, qsizetype> places[] = {{0, 0}, {1, 1}, {2, 5}, {3, 6}, {4, 7}, {9, 7}};
    for (const auto& [byte, place] : places)
        EXPECT_EQ(shown.textOffset(byte), place) << byte;
    EXPECT_EQ(shown.symbolRanges(), (std::vector<std::pair<qsizetype, qsizetype>>{{1, 4}, {5, 1}}));
}

} // namespace
} // namespace tovra
