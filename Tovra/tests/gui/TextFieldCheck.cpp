// The harness itself: keys typed with xdotool reach a focused field, a click moves its cursor.
#include "GuiCheck.h"

#include <QFileInfo>
#include <QLineEdit>
#include <QPoint>
#include <gtest/gtest.h>

namespace tovra::gui {
namespace {

TEST(TextFieldCheck, TypedKeysAndClicksReachTheFocusedWidget) {
    QLineEdit field;
    field.setWindowTitle("Harness");
    field.setGeometry(100, 100, 300, 40);
    ASSERT_TRUE(showAndActivate(field));
    field.setFocus();

    ASSERT_TRUE(xdotool({"type", "--delay", "20", "hello"}));
    ASSERT_TRUE(waitFor([&] { return field.text() == "hello"; })) << field.text().toStdString();
    // Home, then shift+End, selects the whole text, so a single BackSpace empties the field
    // whatever its length.
    ASSERT_TRUE(pressKeys({"Home", "shift+End", "BackSpace"}));
    EXPECT_TRUE(waitFor([&] { return field.text().isEmpty(); })) << field.text().toStdString();

    field.setText("abcdef");
    // The cursor starts at the end, after all six letters, so finding it at 0 later proves that
    // the click moved it.
    field.setCursorPosition(6);
    // x 2 lies at the field's left edge, before the first letter, and y 20 is half its height of
    // 40.
    ASSERT_TRUE(clickAt(field, QPoint(2, 20)));
    EXPECT_TRUE(waitFor([&] { return field.cursorPosition() == 0; })) << field.cursorPosition();

    // QFileInfo gives size 0 for a file that does not exist, so this fails on a missing screenshot
    // as well as an empty one.
    EXPECT_TRUE(QFileInfo(saveScreenshot("harness.png")).size() > 0);
}

} // namespace
} // namespace tovra::gui
