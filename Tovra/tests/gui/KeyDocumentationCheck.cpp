// The built program's Preferences: the note beside a key that a plug-in documents opens, on a click on its
// mark, a pop-up that shows the plug-in's description as text, never as markup.
#include "GuiCheck.h"
#include "Tovra/tests/TempFolder.h"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QPoint>
#include <QProcess>
#include <QRect>
#include <QScreen>
#include <QStringList>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <signal.h>

namespace tovra::gui {
namespace {

// Markup that would show red text and a bold word, with a line break and an entity.
constexpr const char* kDocumented = R"(plugin { id = "documented", name = "Documented", apiVersion = "2.2" }
configurationKey("documented", "marked", {
    description = "<b>BOLD</b> <font color='red'>red</font> line1\nline2 &amp;",
    typeConstraints = {"string"},
})
)";

QString visibleWindowTitled(const QString& title) {
    return xdotoolOutput({"search", "--onlyvisible", "--name", "^" + title + "$"})
        .section('\n', 0, 0)
        .trimmed();
}

// The first pixel of the colour inside the area of the screen, row by row.
std::optional<QPoint> findColour(const QRect& area, const QColor& colour) {
    const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (screen.valid(x, y) && screen.pixelColor(x, y).rgb() == colour.rgb())
                return QPoint(x, y);
    return std::nullopt;
}

// Pixels of the area that are plainly red, and those that are dark (text).
std::pair<int, int> redAndDarkPixels(const QRect& area) {
    const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    int red = 0, dark = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            if (!screen.valid(x, y))
                continue;
            const QColor colour = screen.pixelColor(x, y);
            red += colour.red() > 180 && colour.green() < 90 && colour.blue() < 90;
            dark += colour.lightness() < 90;
        }
    return {red, dark};
}

TEST(KeyDocumentationCheck, APluginsKeyDocumentationShowsAsText) {
    test::TempFolder root;
    root.write("home/notes.txt", "text");
    root.write("config/org.dovel.tovra/Plugins/documented.lua", kDocumented);
    // A number where the plug-in documents a text: the note is a warning, whose mark is the one of its
    // colour.
    root.write("config/org.dovel.tovra/conf.nodra", "documented {\n    marked: 5\n}\n");
    std::filesystem::create_directories(root / "run");
    std::filesystem::permissions(root / "run", std::filesystem::perms::owner_all);

    Program program;
    ASSERT_TRUE(startProgram(program, programEnvironment(QString::fromStdString(root.path())),
                             QString::fromStdString(root / "home")));
    const QString mainWindow = processWindow(program);
    ASSERT_FALSE(mainWindow.isEmpty());
    ASSERT_TRUE(answered(mainWindow));
    ASSERT_TRUE(pressKey("ctrl+comma"));
    QString preferences;
    ASSERT_TRUE(waitFor([&] { return !(preferences = visibleWindowTitled("Preferences")).isEmpty(); }));
    ASSERT_TRUE(answered(preferences));

    // The user's side is the right half.
    const QRect frame = windowGeometry(preferences);
    const QRect userSide(frame.center().x(), frame.top(), frame.width() / 2, frame.height());
    std::optional<QPoint> mark;
    ASSERT_TRUE(waitFor([&] { return (mark = findColour(userSide, QColor(0x99, 0x66, 0x33))).has_value(); }))
        << "no warning mark beside the key";
    ASSERT_TRUE(xdotool({"mousemove", "--sync", QString::number(mark->x() + 3),
                         QString::number(mark->y() + 3), "click", "1"}));
    QString messages;
    ASSERT_TRUE(waitFor([&] { return !(messages = visibleWindowTitled("Messages")).isEmpty(); }))
        << "no pop-up";
    const QRect popup = windowGeometry(messages);
    ASSERT_FALSE(popup.isEmpty());
    // Painted: its text stands dark on its ground.
    ASSERT_TRUE(waitFor([&] { return redAndDarkPixels(popup).second > 50; })) << "the pop-up is empty";
    saveScreenshot("key-documentation-popup.png");
    EXPECT_EQ(redAndDarkPixels(popup).first, 0) << "markup of the description shows";

    EXPECT_TRUE(program.endsOnSignal(SIGTERM));
}

} // namespace
} // namespace tovra::gui
