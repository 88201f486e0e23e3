// The built program's configuration editors: Ctrl+, opens "Preferences" with the shipped defaults beside
// conf.nodra, Ctrl+S and closing write the user side only when it parses, a bound key opens "Favorites", the
// editors' Help menu shows their help, and a termination signal ends the program without asking, keeping
// the editors' texts. An open editor never writes over what it did not change: the themes picker's choice
// and an edit from outside stay through Ctrl+W and a signal, and a held main thread loses no typed text.
// A quit while an editor asks waits for the answer, a signal sent twice keeps every typed text, and a text
// kept in the state folder is named at the next start.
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
#include <cstdint>
#include <fstream>
#include <gtest/gtest.h>
#include <signal.h>
#include <sstream>
#include <sys/stat.h>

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
    ASSERT_TRUE(waitFor([&] { return !(alert = otherWindow(program, known)).isEmpty(); })) << "no alert";
    const QRect frame = windowGeometry(alert);
    EXPECT_TRUE(waitFor([&] { return painted(frame); })) << "the alert was never painted";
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

    Program program;
    ASSERT_TRUE(startProgram(program, programEnvironment(QString::fromStdString(root.path())),
                             QString::fromStdString(root / "home")));
    const QString mainWindow = processWindow(program);
    ASSERT_FALSE(mainWindow.isEmpty());
    ASSERT_TRUE(answered(mainWindow));
    const QRect mainGeometry = windowGeometry(mainWindow);
    ASSERT_GT(mainGeometry.width(), 100);

    ASSERT_TRUE(pressKey("ctrl+comma"));
    QString preferences;
    ASSERT_TRUE(waitFor([&] { return !(preferences = windowTitled("Preferences")).isEmpty(); }));
    ASSERT_TRUE(answered(preferences));

    // The user side has the focus; the default side is locked.
    ASSERT_TRUE(pressKey("ctrl+End"));
    ASSERT_TRUE(typeText("behavior {"));
    ASSERT_TRUE(pressKey("Return"));
    ASSERT_TRUE(typeText("theme: \"Dark\""));
    ASSERT_TRUE(pressKey("Return"));
    ASSERT_TRUE(typeText("relativeDate: true"));
    ASSERT_TRUE(pressKey("ctrl+s"));
    ASSERT_TRUE(waitFor([&] {
        return test::readFile(root / conf).find("theme: \"Dark\"") != std::string::npos;
    })) << test::readFile(root / conf);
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
    ASSERT_TRUE(waitFor([&] { return windowTitled("Preferences").isEmpty(); }));
    const std::string closed = test::readFile(root / conf);
    const auto change = closed.find("// written on closing");
    EXPECT_NE(change, std::string::npos) << closed;
    EXPECT_LT(closed.find("relativeDate: true"), change) << closed;
    EXPECT_EQ(std::count(closed.begin(), closed.end(), '"'), std::count(saved.begin(), saved.end(), '"'))
        << "the stray quote was written";

    // The main window follows the saved theme.
    const QPoint probe(mainGeometry.x() + mainGeometry.width() / 4,
                       mainGeometry.y() + mainGeometry.height() * 2 / 3);
    EXPECT_TRUE(waitFor([&] {
        return QGuiApplication::primaryScreen()->grabWindow(0).toImage().pixelColor(probe).lightness() < 128;
    })) << "the window never turned dark";

    // The binding from conf.nodra opens the favorites.
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", mainWindow}));
    ASSERT_TRUE(pressKey("ctrl+alt+f"));
    QString favorites;
    ASSERT_TRUE(waitFor([&] { return !(favorites = windowTitled("Favorites")).isEmpty(); }));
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
    ASSERT_TRUE(waitFor([&] { return windowTitled("Favorites").isEmpty(); }));
    EXPECT_NE(test::readFile(favoritesPath).find("Checked: \"/tmp\""), std::string::npos)
        << test::readFile(favoritesPath);
    EXPECT_EQ(test::readFile(favoritesPath).rfind(before, 0), 0u) << "the favorites read were kept";

    // Help ▸ Editor Help from the editor's menu bar (File opened by a click, then two menus right).
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", mainWindow}));
    ASSERT_TRUE(pressKey("ctrl+comma"));
    ASSERT_TRUE(waitFor([&] { return !(preferences = windowTitled("Preferences")).isEmpty(); }));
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
    ASSERT_TRUE(waitFor([&] { return !(favorites = windowTitled("Favorites")).isEmpty(); }));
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
    ASSERT_TRUE(program.endsOnSignal(SIGTERM));
    const std::string kept = test::readFile(root / conf);
    EXPECT_NE(kept.find("// sigterm test"), std::string::npos) << kept;
    EXPECT_NE(kept.find("// written on closing"), std::string::npos) << kept;
    EXPECT_EQ(test::readFile(favoritesPath), favoritesBeforeSignal);
    EXPECT_NE(test::readFile(favoritesPath + ".unsaved").find("Broken: \""), std::string::npos)
        << test::readFile(favoritesPath + ".unsaved");
}

// Holds the main thread in a command, noting the command's process id first so that the check can end it.
constexpr const char* kHold = R"(plugin { id = "hold", name = "Hold", apiVersion = "2.2" }
action { id = "wait", name = "Wait", apply = function()
    os.execute("echo $$ > '" .. tovrax.getHomeDirectory() .. "/sleep.pid'; exec sleep 40")
end }
)";

// Presses a key without waiting for the program to handle it: the action it runs may hold the window.
bool sendKey(const QString& key) {
    QProcess process;
    startHelper(process, "xdotool", {"key", "--clearmodifiers", key});
    return process.waitForFinished(waitLimitMs) && process.exitCode() == 0;
}

// Opens Preferences from the main window and waits until it answers.
QString openPreferences(const QString& mainWindow) {
    QString preferences;
    if (!xdotool({"windowfocus", "--sync", mainWindow}) || !pressKey("ctrl+comma") ||
        !waitFor([&] { return !(preferences = windowTitled("Preferences")).isEmpty(); }) ||
        !answered(preferences))
        return {};
    return preferences;
}

TEST(PreferencesEditorCheck, AnOpenEditorKeepsThePickersChoiceAndOutsideEditsThroughCtrlWAndASignal) {
    test::TempFolder root;
    root.write("home/notes.txt", "text");
    const std::string conf = "config/org.dovel.tovra/conf.nodra";
    root.write(conf, "behavior {\n    theme: \"Default\"\n}\n");
    std::filesystem::create_directories(root / "run");
    std::filesystem::permissions(root / "run", std::filesystem::perms::owner_all);
    const auto append = [&](const std::string& line) { std::ofstream(root / conf, std::ios::app) << line; };
    const auto holds = [&](const std::string& text) {
        return test::readFile(root / conf).find(text) != std::string::npos;
    };

    Program program;
    ASSERT_TRUE(startProgram(program, programEnvironment(QString::fromStdString(root.path())),
                             QString::fromStdString(root / "home")));
    const QString mainWindow = processWindow(program);
    ASSERT_FALSE(mainWindow.isEmpty());
    ASSERT_TRUE(answered(mainWindow));
    QString preferences = openPreferences(mainWindow);
    ASSERT_FALSE(preferences.isEmpty());

    // The themes picker writes its choice while Preferences is open; then a line comes from outside.
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", mainWindow}));
    ASSERT_TRUE(pressKey("ctrl+shift+t"));
    QString picker;
    ASSERT_TRUE(waitFor([&] {
        picker = xdotoolOutput({"search", "--onlyvisible", "--name", "^Switch Theme$"}).section('\n', 0, 0);
        return !picker.isEmpty();
    }));
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", picker}));
    ASSERT_TRUE(xdotool({"type", "--delay", "40", "Commander"}));
    // The best match is previewed before Return chooses it: the light list turns dark.
    const QRect frame = windowGeometry(mainWindow);
    const QPoint probe(frame.x() + 40, frame.y() + frame.height() * 2 / 3);
    EXPECT_TRUE(waitFor([&] {
        return QGuiApplication::primaryScreen()->grabWindow(0).toImage().pixelColor(probe).lightness() < 128;
    }));
    ASSERT_TRUE(pressKey("Return"));
    ASSERT_TRUE(waitFor([&] { return holds("theme: \"Commander\""); })) << test::readFile(root / conf);
    append("// outside edit\n");

    // Unedited, Preferences shows the file as it is now, and Ctrl+W writes nothing.
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", preferences}));
    ASSERT_TRUE(answered(preferences));
    saveScreenshot("preferences-after-outside-changes.png");
    const std::string beforeClose = test::readFile(root / conf);
    ASSERT_TRUE(pressKey("ctrl+w"));
    ASSERT_TRUE(waitFor([&] { return windowTitled("Preferences").isEmpty(); }));
    EXPECT_EQ(test::readFile(root / conf), beforeClose);
    EXPECT_TRUE(holds("theme: \"Commander\"") && holds("// outside edit")) << test::readFile(root / conf);

    // Edited, then changed from outside: the window says so, and a signal keeps both, the typed text beside.
    preferences = openPreferences(mainWindow);
    ASSERT_FALSE(preferences.isEmpty());
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", preferences}));
    ASSERT_TRUE(pressKey("ctrl+End"));
    ASSERT_TRUE(typeText("// typed"));
    ASSERT_TRUE(answered(preferences));
    const QImage edited = windowImage(preferences);
    append("// second outside edit\n");
    EXPECT_TRUE(waitFor([&] { return windowImage(preferences) != edited; }))
        << "the window does not say that the file changed";
    saveScreenshot("preferences-file-changed.png");
    // Ctrl+W asks, naming the file; Escape cancels and keeps the window and the text.
    ASSERT_TRUE(pressKey("ctrl+w"));
    ASSERT_TRUE(programWindowsBecome(program, 3)) << "no question";
    expectAlertPaintedOver(program, {mainWindow, preferences}, preferences,
                           "preferences-changed-on-disk.png");
    ASSERT_TRUE(pressKey("Escape"));
    ASSERT_TRUE(programWindowsBecome(program, 2));
    EXPECT_FALSE(windowTitled("Preferences").isEmpty()) << "Cancel closed the window";
    const std::string beforeSignal = test::readFile(root / conf);
    ASSERT_TRUE(program.endsOnSignal(SIGTERM));
    EXPECT_EQ(test::readFile(root / conf), beforeSignal);
    EXPECT_TRUE(holds("// second outside edit"));
    const std::string unsaved = test::readFile(root / (conf + ".unsaved"));
    EXPECT_NE(unsaved.find("// typed"), std::string::npos) << unsaved;
    EXPECT_EQ(unsaved.find("// second outside edit"), std::string::npos) << unsaved;
}

// A plug-in holds the main thread in a command: SIGTERM ends the program through the watchdog, which
// keeps the typed text beside the file, never over it.
TEST(PreferencesEditorCheck, ASignalWhileTheMainThreadIsHeldKeepsTheTypedText) {
    test::TempFolder root;
    root.write("home/notes.txt", "text");
    const std::string conf = "config/org.dovel.tovra/conf.nodra";
    const std::string original = "keyBindings {\n    \"Ctrl+Alt+W\": \"hold.wait\"\n}\n";
    root.write(conf, original);
    root.write("config/org.dovel.tovra/Plugins/hold.lua", kHold);
    std::filesystem::create_directories(root / "run");
    std::filesystem::permissions(root / "run", std::filesystem::perms::owner_all);

    Program program;
    ASSERT_TRUE(startProgram(program, programEnvironment(QString::fromStdString(root.path())),
                             QString::fromStdString(root / "home")));
    const QString mainWindow = processWindow(program);
    ASSERT_FALSE(mainWindow.isEmpty());
    ASSERT_TRUE(answered(mainWindow));
    const QString preferences = openPreferences(mainWindow);
    ASSERT_FALSE(preferences.isEmpty());
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", preferences}));
    ASSERT_TRUE(pressKey("ctrl+End"));
    ASSERT_TRUE(typeText("// typed before the hold"));
    ASSERT_TRUE(answered(preferences));
    saveScreenshot("preferences-before-the-hold.png");

    ASSERT_TRUE(xdotool({"windowfocus", "--sync", mainWindow}));
    ASSERT_TRUE(sendKey("ctrl+alt+w"));
    const std::string pidFile = root / "home/sleep.pid";
    ASSERT_TRUE(waitFor([&] { return test::readFile(pidFile).find('\n') != std::string::npos; }));
    const pid_t command = std::stoi(test::readFile(pidFile));
    ASSERT_EQ(::kill(static_cast<pid_t>(program.processId()), SIGTERM), 0);
    const bool ended = waitFor([&] { return program.state() == QProcess::NotRunning; });
    ::kill(command, SIGTERM);
    ASSERT_TRUE(ended) << "still running after SIGTERM";
    EXPECT_TRUE(program.ended(ProgramEnd::bySignal(SIGTERM))) << "the held main thread could not quit";
    EXPECT_EQ(test::readFile(root / conf), original);
    const std::string unsaved = test::readFile(root / (conf + ".unsaved"));
    EXPECT_NE(unsaved.find("// typed before the hold"), std::string::npos) << unsaved;
}

// Runs "Reset State and Exit" from the actions picker of the main window.
bool resetState(const QString& mainWindow) {
    return xdotool({"windowfocus", "--sync", mainWindow}) && pressKey("ctrl+shift+p") &&
           focusWindowNamed("Search Action") && xdotool({"type", "--delay", "40", "Reset State"}) &&
           pressKey("Return");
}

// "Reset State and Exit" with typed text in both editors quits as every quit does: the editors' save checks
// first (a Cancel there cancels the reset), and the typed texts are on disk after it.
TEST(PreferencesEditorCheck, ResetStateAsksTheEditorsFirstAndKeepsTheTypedTexts) {
    test::TempFolder root;
    root.write("home/notes.txt", "text");
    const std::string conf = "config/org.dovel.tovra/conf.nodra";
    const std::string favoritesPath = root / "config/org.dovel.tovra/favorites.nodra";
    const std::string store = root / "state/org.dovel.tovra/defaults.json";
    root.write(conf, "keyBindings {\n    \"Ctrl+Alt+F\": \"core.favorites.edit\"\n}\n");
    std::filesystem::create_directories(root / "run");
    std::filesystem::permissions(root / "run", std::filesystem::perms::owner_all);

    Program program;
    ASSERT_TRUE(startProgram(program, programEnvironment(QString::fromStdString(root.path())),
                             QString::fromStdString(root / "home")));
    const QString mainWindow = processWindow(program);
    ASSERT_FALSE(mainWindow.isEmpty());
    ASSERT_TRUE(answered(mainWindow));
    // The launch is counted in the store: a reset would take it out.
    ASSERT_TRUE(
        waitFor([&] { return test::readFile(store).find("core.launchedBefore") != std::string::npos; }));

    const QString preferences = openPreferences(mainWindow);
    ASSERT_FALSE(preferences.isEmpty());
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", preferences}));
    ASSERT_TRUE(pressKey("ctrl+End"));
    ASSERT_TRUE(pressKey("Return"));
    ASSERT_TRUE(typeText("// typed in preferences"));
    ASSERT_TRUE(answered(preferences));
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", mainWindow}));
    ASSERT_TRUE(pressKey("ctrl+alt+f"));
    QString favorites;
    ASSERT_TRUE(waitFor([&] { return !(favorites = windowTitled("Favorites")).isEmpty(); }));
    ASSERT_TRUE(answered(favorites));
    ASSERT_TRUE(pressKey("ctrl+End"));
    ASSERT_TRUE(pressKey("Return"));
    ASSERT_TRUE(typeText("// typed in favorites"));
    ASSERT_TRUE(answered(favorites));
    // favorites.nodra changes from outside: its editor asks before writing over it.
    std::ofstream(favoritesPath, std::ios::app) << "// outside edit\n";
    const std::string outside = test::readFile(favoritesPath);
    saveScreenshot("reset-state-editors.png");

    // The reset asks; Escape (Cancel) keeps the program, the Favorites editor and its text, and the state.
    ASSERT_TRUE(resetState(mainWindow));
    ASSERT_TRUE(waitFor([&] { return windowTitled("Preferences").isEmpty(); }))
        << "Preferences was not closed through its save check";
    ASSERT_TRUE(programWindowsBecome(program, 3)) << "no question";
    expectAlertPaintedOver(program, {mainWindow, favorites}, favorites, "reset-state-question.png");
    ASSERT_TRUE(pressKey("Escape"));
    ASSERT_TRUE(programWindowsBecome(program, 2));
    EXPECT_EQ(program.state(), QProcess::Running);
    EXPECT_FALSE(windowTitled("Favorites").isEmpty()) << "Cancel closed the editor";
    EXPECT_NE(test::readFile(root / conf).find("// typed in preferences"), std::string::npos)
        << test::readFile(root / conf);
    EXPECT_EQ(test::readFile(favoritesPath), outside);
    EXPECT_FALSE(std::filesystem::exists(favoritesPath + ".unsaved"));
    EXPECT_NE(test::readFile(store).find("core.launchedBefore"), std::string::npos) << "the state was reset";

    // Again, and "Keep Both": the typed text goes beside favorites.nodra, the state is reset, the program
    // ends with 0.
    ASSERT_TRUE(resetState(mainWindow));
    ASSERT_TRUE(programWindowsBecome(program, 3)) << "no question";
    expectAlertPaintedOver(program, {mainWindow, favorites}, favorites, "reset-state-question-again.png");
    ASSERT_TRUE(pressKey("Return"));
    ASSERT_TRUE(program.ended());
    EXPECT_NE(test::readFile(root / conf).find("// typed in preferences"), std::string::npos);
    EXPECT_EQ(test::readFile(favoritesPath), outside);
    const std::string unsaved = test::readFile(favoritesPath + ".unsaved");
    EXPECT_NE(unsaved.find("// typed in favorites"), std::string::npos) << unsaved;
    EXPECT_EQ(test::readFile(store).find("core.launchedBefore"), std::string::npos) << test::readFile(store);
    EXPECT_EQ(test::readFile(store).find("core.windowConfiguration"), std::string::npos);
}

// A quit while an editor's question is open: Reset State waits for the answer (the question stays, the
// program runs, the state is kept), and SIGTERM keeps the text beside its file. Keep Both's question in
// Preferences, then "Cancel and Fix" in Favorites.
TEST(EditorQuitCheck, ResetStateWhileAnEditorAsksWaitsForTheAnswer) {
    test::TempFolder root;
    root.write("home/notes.txt", "text");
    const std::string conf = root / "config/org.dovel.tovra/conf.nodra";
    const std::string favoritesPath = root / "config/org.dovel.tovra/favorites.nodra";
    const std::string store = root / "state/org.dovel.tovra/defaults.json";
    root.write("config/org.dovel.tovra/conf.nodra",
               "keyBindings {\n    \"Ctrl+Alt+F\": \"core.favorites.edit\"\n}\n");
    std::filesystem::create_directories(root / "run");
    std::filesystem::permissions(root / "run", std::filesystem::perms::owner_all);

    Program program;
    ASSERT_TRUE(startProgram(program, programEnvironment(QString::fromStdString(root.path())),
                             QString::fromStdString(root / "home")));
    const QString mainWindow = processWindow(program);
    ASSERT_FALSE(mainWindow.isEmpty());
    ASSERT_TRUE(answered(mainWindow));
    ASSERT_TRUE(
        waitFor([&] { return test::readFile(store).find("core.launchedBefore") != std::string::npos; }));

    // Preferences: typed text, a change from outside, Ctrl+W asks Keep Both / Overwrite / Cancel.
    const QString preferences = openPreferences(mainWindow);
    ASSERT_FALSE(preferences.isEmpty());
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", preferences}));
    ASSERT_TRUE(pressKey("ctrl+End"));
    ASSERT_TRUE(pressKey("Return"));
    ASSERT_TRUE(typeText("// typed in preferences"));
    ASSERT_TRUE(answered(preferences));
    std::ofstream(conf, std::ios::app) << "// outside edit\n";
    const std::string outside = test::readFile(conf);
    ASSERT_TRUE(pressKey("ctrl+w"));
    ASSERT_TRUE(programWindowsBecome(program, 3)) << "no question";
    expectAlertPaintedOver(program, {mainWindow, preferences}, preferences,
                           "quit-while-asking-keep-both.png");

    // Reset State from the main window waits: the program, the question and the state stay.
    ASSERT_TRUE(resetState(mainWindow));
    ASSERT_TRUE(answered(mainWindow));
    ASSERT_EQ(program.state(), QProcess::Running) << "Reset State quit while the question was open";
    const QString question = otherWindow(program, {mainWindow, preferences});
    ASSERT_FALSE(question.isEmpty()) << "the question is gone";
    EXPECT_NE(test::readFile(store).find("core.launchedBefore"), std::string::npos) << "the state was reset";
    saveScreenshot("quit-while-asking-reset-state-waits.png");
    // Keep Both, the answer it waited for.
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", question}));
    ASSERT_TRUE(pressKey("Return"));
    ASSERT_TRUE(waitFor([&] { return windowTitled("Preferences").isEmpty(); }));
    EXPECT_EQ(test::readFile(conf), outside);
    EXPECT_NE(test::readFile(conf + ".unsaved").find("// typed in preferences"), std::string::npos);

    // Favorites: a stray quote, Ctrl+W asks Cancel and Fix / Revert; Reset State waits again.
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", mainWindow}));
    ASSERT_TRUE(pressKey("ctrl+alt+f"));
    QString favorites;
    ASSERT_TRUE(waitFor([&] { return !(favorites = windowTitled("Favorites")).isEmpty(); }));
    ASSERT_TRUE(answered(favorites));
    const std::string favoritesBefore = test::readFile(favoritesPath);
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", favorites}));
    ASSERT_TRUE(pressKey("ctrl+End"));
    ASSERT_TRUE(pressKey("Return"));
    ASSERT_TRUE(typeText("x: \"typed in favorites"));
    ASSERT_TRUE(answered(favorites));
    ASSERT_TRUE(pressKey("ctrl+w"));
    ASSERT_TRUE(programWindowsBecome(program, 3)) << "no question";
    expectAlertPaintedOver(program, {mainWindow, favorites}, favorites,
                           "quit-while-asking-cancel-and-fix.png");
    ASSERT_TRUE(resetState(mainWindow));
    ASSERT_TRUE(answered(mainWindow));
    ASSERT_EQ(program.state(), QProcess::Running) << "Reset State quit while the question was open";
    EXPECT_FALSE(otherWindow(program, {mainWindow, favorites}).isEmpty()) << "the question is gone";

    // SIGTERM with the question still open keeps the text beside favorites.nodra.
    ASSERT_TRUE(program.endsOnSignal(SIGTERM));
    EXPECT_EQ(test::readFile(favoritesPath), favoritesBefore);
    const std::string unsaved = test::readFile(favoritesPath + ".unsaved");
    EXPECT_NE(unsaved.find("x: \"typed in favorites"), std::string::npos) << unsaved;
    EXPECT_NE(test::readFile(store).find("core.launchedBefore"), std::string::npos) << "the state was reset";
}

// Starts the program as startProgram does in root's home, its log (error output) going to root's log.txt.
bool startLogging(Program& program, const test::TempFolder& root) {
    program.setStandardErrorFile(QString::fromStdString(root / "log.txt"));
    return startProgram(program, programEnvironment(QString::fromStdString(root.path())),
                        QString::fromStdString(root / "home"));
}

// Whether the typed line is in the file, or in a ".unsaved" beside it that the log names.
::testing::AssertionResult keptTyped(const std::string& file, const std::string& typed,
                                     const std::string& log) {
    if (test::readFile(file).find(typed) != std::string::npos)
        return ::testing::AssertionSuccess();
    const std::filesystem::path path(file);
    for (const auto& entry : std::filesystem::directory_iterator(path.parent_path())) {
        const std::string name = entry.path().filename().string();
        if (!name.starts_with(path.filename().string() + ".unsaved") ||
            test::readFile(entry.path().string()).find(typed) == std::string::npos)
            continue;
        if (log.find("kept in " + entry.path().string()) != std::string::npos)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << entry.path().string() << " holds it, the log does not say so";
    }
    return ::testing::AssertionFailure() << "the text typed for " << file << " is nowhere:\n" << log;
}

// A signal that comes twice, back to back (Ctrl+C pressed twice, a supervisor that repeats itself), ends the
// program at once, with the texts typed in both editors each in its file or in a ".unsaved" the log names.
TEST(EditorQuitCheck, ASignalTwiceBackToBackKeepsEveryTypedText) {
    for (const int signal : {SIGTERM, SIGINT}) {
        for (int attempt = 1; attempt <= 20; ++attempt) {
            SCOPED_TRACE((signal == SIGTERM ? "SIGTERM, pair " : "SIGINT, pair ") + std::to_string(attempt));
            test::TempFolder root;
            root.write("home/notes.txt", "text");
            const std::string conf = root / "config/org.dovel.tovra/conf.nodra";
            const std::string favoritesPath = root / "config/org.dovel.tovra/favorites.nodra";
            root.write("config/org.dovel.tovra/conf.nodra",
                       "keyBindings {\n    \"Ctrl+Alt+F\": \"core.favorites.edit\"\n}\n");
            std::filesystem::create_directories(root / "run");
            std::filesystem::permissions(root / "run", std::filesystem::perms::owner_all);

            Program program;
            ASSERT_TRUE(startLogging(program, root));
            const QString mainWindow = processWindow(program);
            ASSERT_FALSE(mainWindow.isEmpty());
            ASSERT_TRUE(answered(mainWindow));
            const QString preferences = openPreferences(mainWindow);
            ASSERT_FALSE(preferences.isEmpty());
            ASSERT_TRUE(xdotool({"windowfocus", "--sync", preferences}));
            ASSERT_TRUE(pressKey("ctrl+End"));
            ASSERT_TRUE(typeText("// typed in preferences"));
            ASSERT_TRUE(answered(preferences));
            ASSERT_TRUE(xdotool({"windowfocus", "--sync", mainWindow}));
            ASSERT_TRUE(pressKey("ctrl+alt+f"));
            QString favorites;
            ASSERT_TRUE(waitFor([&] { return !(favorites = windowTitled("Favorites")).isEmpty(); }));
            ASSERT_TRUE(answered(favorites));
            ASSERT_TRUE(xdotool({"windowfocus", "--sync", favorites}));
            ASSERT_TRUE(pressKey("ctrl+End"));
            ASSERT_TRUE(typeText("// typed in favorites"));
            ASSERT_TRUE(answered(favorites));
            if (attempt == 1)
                saveScreenshot(signal == SIGTERM ? "signal-twice-sigterm.png" : "signal-twice-sigint.png");

            const auto pid = static_cast<pid_t>(program.processId());
            ASSERT_EQ(::kill(pid, signal), 0);
            ASSERT_EQ(::kill(pid, signal), 0);
            ASSERT_TRUE(waitFor([&] { return program.state() == QProcess::NotRunning; }));
            // Ended by the signal again, or (the quit done before the second came) by the quit, with 0.
            EXPECT_TRUE(program.ended(program.exitStatus() == QProcess::NormalExit
                                          ? ProgramEnd::exitWith(0)
                                          : ProgramEnd::bySignal(signal)));
            const std::string log = test::readFile(root / "log.txt");
            EXPECT_TRUE(keptTyped(conf, "// typed in preferences", log));
            EXPECT_TRUE(keptTyped(favoritesPath, "// typed in favorites", log));
        }
    }
}

// A text that a quit kept in the state folder is named at the next start, in the log and in the panes'
// status lines; a note of the user's named like one is not.
TEST(EditorQuitCheck, ATextKeptInTheStateFolderIsNamedAtTheNextStart) {
    test::TempFolder root;
    root.write("home/notes.txt", "text");
    const std::string kept = root.write("state/org.dovel.tovra/conf.nodra.unsaved", "// typed earlier\n");
    const std::string note = root.write("state/org.dovel.tovra/favorites.nodra.unsaved", "my own note\n");
    // The record a quit adds as it keeps a text there: inode, modification time in ns, size, name.
    struct stat info {};
    ASSERT_EQ(::stat(kept.c_str(), &info), 0);
    std::ofstream(root / "state/org.dovel.tovra/.tovra-kept-texts")
        << info.st_ino << ' ' << (std::int64_t(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec)
        << ' ' << info.st_size << " conf.nodra.unsaved\n";
    std::filesystem::create_directories(root / "run");
    std::filesystem::permissions(root / "run", std::filesystem::perms::owner_all);

    Program program;
    ASSERT_TRUE(startLogging(program, root));
    const QString mainWindow = processWindow(program);
    ASSERT_FALSE(mainWindow.isEmpty());
    ASSERT_TRUE(answered(mainWindow));
    EXPECT_TRUE(waitFor([&] {
        return test::readFile(root / "log.txt")
                   .find("Edited configuration text kept at an earlier quit: " + kept) != std::string::npos;
    })) << test::readFile(root / "log.txt");
    EXPECT_EQ(test::readFile(root / "log.txt").find(note), std::string::npos) << "the user's note was named";
    ASSERT_TRUE(answered(mainWindow));
    saveScreenshot("kept-text-named-at-start.png");
    ASSERT_TRUE(program.endsOnSignal(SIGTERM));
    EXPECT_EQ(test::readFile(kept), "// typed earlier\n");
}

} // namespace
} // namespace tovra::gui
