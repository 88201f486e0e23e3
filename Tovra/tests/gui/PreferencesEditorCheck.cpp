// The built program's configuration editors: Ctrl+, opens "Preferences" with the shipped defaults beside
// conf.nodra, Ctrl+S and closing write the user side only when it parses, a bound key opens "Favorites", the
// editors' Help menu shows their help, and a termination signal ends the program without asking, keeping
// the editors' texts as closing would.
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
#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>
#include <signal.h>
#include <sstream>

namespace tovra::gui {
namespace {

// The first visible window titled exactly so; empty when none.
QString windowTitled(const QString& title) {
    return xdotoolOutput({"search", "--onlyvisible", "--name", "^" + title + "$"})
        .section('\n', 0, 0)
        .trimmed();
}

// The visible window of the program other than the known ones (its alert); empty when none.
QString otherWindow(const QProcess& program, const QStringList& known) {
    const QStringList windows =
        xdotoolOutput({"search", "--onlyvisible", "--pid", QString::number(program.processId())})
            .split('\n', Qt::SkipEmptyParts);
    for (const QString& window : windows) {
        const QRect frame = windowGeometry(window.trimmed());
        if (!known.contains(window.trimmed()) && frame.width() >= 20 && frame.height() >= 20)
            return window.trimmed();
    }
    return {};
}

// Whether the screen shows the frame painted: unpainted an X window is all black; painted, its ground is
// not, and its text stands out from it.
bool painted(const QRect& frame) {
    const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    int samples = 0, black = 0, lightest = 0, darkest = 255;
    for (int y = frame.top(); y <= frame.bottom(); y += 2)
        for (int x = frame.left(); x <= frame.right(); x += 2) {
            const QColor colour = screen.pixelColor(x, y);
            ++samples;
            black += colour.rgb() == QColor(Qt::black).rgb();
            lightest = std::max(lightest, colour.lightness());
            darkest = std::min(darkest, colour.lightness());
        }
    return samples > 0 && black < samples / 10 && lightest - darkest > 100;
}

// The alert over an editor, left as it opened (never moved or clicked): it paints by itself and lies over
// the editor it belongs to. Saves the screenshot.
void expectAlertPaintedOver(const QProcess& program, const QStringList& known, const QString& editor,
                            const QString& screenshot) {
    QString alert;
    ASSERT_TRUE(waitFor([&] { return !(alert = otherWindow(program, known)).isEmpty(); }, 10000))
        << "no alert";
    const QRect frame = windowGeometry(alert);
    EXPECT_TRUE(waitFor([&] { return painted(frame); }, 10000)) << "the alert was never painted";
    saveScreenshot(screenshot);
    EXPECT_TRUE(windowGeometry(editor).contains(frame.center())) << "the alert is not over its editor";
}

TEST(PreferencesEditorCheck, EditingSavingAndClosingTheConfigurationAndFavorites) {
    test::TempFolder root;
    root.write("home/notes.txt", "text");
    const std::string conf = "config/org.dovel.tovra/conf.nodra";
    const std::string original = "keyBindings {\n    \"Ctrl+Alt+F\": \"core.favorites.edit\"\n}\n";
    root.write(conf, original);
    std::filesystem::create_directories(root / "run");
    std::filesystem::permissions(root / "run", std::filesystem::perms::owner_all);

    QProcess program;
    ASSERT_TRUE(startProgram(program, programEnvironment(QString::fromStdString(root.path())),
                             QString::fromStdString(root / "home")));
    const QString mainWindow = processWindow(program);
    ASSERT_FALSE(mainWindow.isEmpty());
    ASSERT_TRUE(answered(mainWindow));
    const QRect mainGeometry = windowGeometry(mainWindow);
    ASSERT_GT(mainGeometry.width(), 100);

    ASSERT_TRUE(pressKey("ctrl+comma"));
    QString preferences;
    ASSERT_TRUE(waitFor([&] { return !(preferences = windowTitled("Preferences")).isEmpty(); }, 15000));
    ASSERT_TRUE(answered(preferences));

    // The user side has the focus; the default side is locked.
    ASSERT_TRUE(pressKey("ctrl+End"));
    ASSERT_TRUE(typeText("behavior {"));
    ASSERT_TRUE(pressKey("Return"));
    ASSERT_TRUE(typeText("theme: \"Dark\""));
    ASSERT_TRUE(pressKey("Return"));
    ASSERT_TRUE(typeText("relativeDate: true"));
    ASSERT_TRUE(pressKey("ctrl+s"));
    ASSERT_TRUE(waitFor(
        [&] { return test::readFile(root / conf).find("theme: \"Dark\"") != std::string::npos; }, 10000))
        << test::readFile(root / conf);
    EXPECT_EQ(test::readFile(root / conf).find("keyBindings"), 0u) << "the user's text comes first";
    saveScreenshot("preferences.png");

    // A stray quote: Ctrl+S says so in an alert with one button, Close, and writes nothing.
    const std::string saved = test::readFile(root / conf);
    ASSERT_TRUE(typeText("\""));
    ASSERT_TRUE(pressKey("ctrl+s"));
    ASSERT_TRUE(programWindowsBecome(program, 3)) << "no alert on saving";
    expectAlertPaintedOver(program, {mainWindow, preferences}, preferences, "preferences-save-alert.png");
    ASSERT_TRUE(pressKey("Return"));
    ASSERT_TRUE(programWindowsBecome(program, 2));
    EXPECT_EQ(test::readFile(root / conf), saved);
    // Closing asks, Return ("Cancel and Fix") keeps the window and writes nothing.
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", preferences}));
    ASSERT_TRUE(pressKey("ctrl+w"));
    ASSERT_TRUE(programWindowsBecome(program, 3)) << "no alert";
    expectAlertPaintedOver(program, {mainWindow, preferences}, preferences, "preferences-alert.png");
    ASSERT_TRUE(pressKey("Return"));
    ASSERT_TRUE(programWindowsBecome(program, 2));
    EXPECT_FALSE(windowTitled("Preferences").isEmpty()) << "Cancel and Fix closed the window";
    EXPECT_EQ(test::readFile(root / conf), saved);

    // Mended and changed once more, the window closes and the file is written with the change.
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", preferences}));
    ASSERT_TRUE(pressKey("BackSpace"));
    ASSERT_TRUE(pressKey("Return"));
    ASSERT_TRUE(typeText("// written on closing"));
    ASSERT_TRUE(pressKey("ctrl+w"));
    ASSERT_TRUE(waitFor([&] { return windowTitled("Preferences").isEmpty(); }, 10000));
    const std::string closed = test::readFile(root / conf);
    const auto change = closed.find("// written on closing");
    EXPECT_NE(change, std::string::npos) << closed;
    EXPECT_LT(closed.find("relativeDate: true"), change) << closed;
    EXPECT_EQ(std::count(closed.begin(), closed.end(), '"'), std::count(saved.begin(), saved.end(), '"'))
        << "the stray quote was written";

    // The main window follows the saved theme.
    const QPoint probe(mainGeometry.x() + mainGeometry.width() / 4,
                       mainGeometry.y() + mainGeometry.height() * 2 / 3);
    EXPECT_TRUE(waitFor(
        [&] {
            return QGuiApplication::primaryScreen()->grabWindow(0).toImage().pixelColor(probe).lightness() <
                   128;
        },
        15000))
        << "the window never turned dark";

    // The binding from conf.nodra opens the favorites.
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", mainWindow}));
    ASSERT_TRUE(pressKey("ctrl+alt+f"));
    QString favorites;
    ASSERT_TRUE(waitFor([&] { return !(favorites = windowTitled("Favorites")).isEmpty(); }, 15000));
    ASSERT_TRUE(answered(favorites));
    const std::string favoritesPath = root / "config/org.dovel.tovra/favorites.nodra";
    const std::string before = test::readFile(favoritesPath);
    ASSERT_TRUE(pressKey("ctrl+End"));
    // A stray quote: the favorites editor's Ctrl+S alert paints over it too.
    ASSERT_TRUE(typeText("\""));
    ASSERT_TRUE(pressKey("ctrl+s"));
    ASSERT_TRUE(programWindowsBecome(program, 3)) << "no alert on saving the favorites";
    expectAlertPaintedOver(program, {mainWindow, favorites}, favorites, "favorites-save-alert.png");
    ASSERT_TRUE(pressKey("Return"));
    ASSERT_TRUE(programWindowsBecome(program, 2));
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", favorites}));
    ASSERT_TRUE(pressKey("BackSpace"));
    ASSERT_TRUE(typeText("Checked: \"/tmp\""));
    ASSERT_TRUE(pressKey("Return"));
    saveScreenshot("favorites-editor.png");
    // Below the text: the editor's own ground, dark under the Dark theme.
    const QRect favoritesGeometry = windowGeometry(favorites);
    const QPoint editorGround(favoritesGeometry.x() + favoritesGeometry.width() / 2,
                              favoritesGeometry.y() + favoritesGeometry.height() * 3 / 4);
    EXPECT_LT(QGuiApplication::primaryScreen()->grabWindow(0).toImage().pixelColor(editorGround).lightness(),
              128)
        << "the editor ignores the Dark theme";
    ASSERT_TRUE(pressKey("ctrl+w"));
    ASSERT_TRUE(waitFor([&] { return windowTitled("Favorites").isEmpty(); }, 10000));
    EXPECT_NE(test::readFile(favoritesPath).find("Checked: \"/tmp\""), std::string::npos)
        << test::readFile(favoritesPath);
    EXPECT_EQ(test::readFile(favoritesPath).rfind(before, 0), 0u) << "the favorites read were kept";

    // Help ▸ Editor Help from the editor's menu bar (File opened by a click, then two menus right).
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", mainWindow}));
    ASSERT_TRUE(pressKey("ctrl+comma"));
    ASSERT_TRUE(waitFor([&] { return !(preferences = windowTitled("Preferences")).isEmpty(); }, 15000));
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", preferences}));
    const QRect preferencesGeometry = windowGeometry(preferences);
    ASSERT_TRUE(xdotool({"mousemove", "--sync", QString::number(preferencesGeometry.x() + 20),
                         QString::number(preferencesGeometry.y() + 10), "click", "1"}));
    for (const char* key : {"Right", "Right", "Return"})
        ASSERT_TRUE(pressKey(key));
    ASSERT_TRUE(focusWindowNamed("Editor Help"));
    saveScreenshot("editor-help.png");
    ASSERT_TRUE(pressKey("Escape"));
    EXPECT_TRUE(windowNamedClosed("Editor Help"));

    // A termination signal asks nothing and keeps what closing would: the valid text of Preferences is
    // written; the favorites' text, with an error, never over its file but beside it.
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", mainWindow}));
    ASSERT_TRUE(pressKey("ctrl+alt+f"));
    ASSERT_TRUE(waitFor([&] { return !(favorites = windowTitled("Favorites")).isEmpty(); }, 15000));
    ASSERT_TRUE(answered(favorites));
    ASSERT_TRUE(pressKey("ctrl+End"));
    ASSERT_TRUE(typeText("Broken: \""));
    ASSERT_TRUE(answered(favorites));
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", preferences}));
    ASSERT_TRUE(pressKey("ctrl+End"));
    ASSERT_TRUE(pressKey("Return"));
    ASSERT_TRUE(typeText("// sigterm test"));
    ASSERT_TRUE(answered(preferences));
    saveScreenshot("preferences-before-signal.png");
    const std::string favoritesBeforeSignal = test::readFile(favoritesPath);
    ASSERT_EQ(::kill(static_cast<pid_t>(program.processId()), SIGTERM), 0);
    ASSERT_TRUE(waitFor([&] { return program.state() == QProcess::NotRunning; }, 10000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    const std::string kept = test::readFile(root / conf);
    EXPECT_NE(kept.find("// sigterm test"), std::string::npos) << kept;
    EXPECT_NE(kept.find("// written on closing"), std::string::npos) << kept;
    EXPECT_EQ(test::readFile(favoritesPath), favoritesBeforeSignal);
    EXPECT_NE(test::readFile(favoritesPath + ".unsaved").find("Broken: \""), std::string::npos)
        << test::readFile(favoritesPath + ".unsaved");
}

} // namespace
} // namespace tovra::gui
