// Go to Path in the built program names the folder the pane then shows and acts on. In a flattened view of
// many, Ctrl+L with music's path and Return list music's files; Shift+Delete there deletes music's last
// file and no file of many, F7 makes a folder in music, Backspace goes up to home and the tab is saved with
// that path. In a folder named with a 0xff byte beside its look-alike (U+FFFD in its place), Ctrl+L with
// "/sub" after the path it shows loads the folder's own sub, where Shift+Delete deletes that folder's file
// and not the look-alike's; Ctrl+Shift+D there is refused with an alert and writes no favorite.
#include "GuiCheck.h"
#include "Tovra/tests/TempFolder.h"

#include <QByteArray>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeData>
#include <QProcess>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <set>
#include <signal.h>

namespace tovra::gui {
namespace {

namespace fs = std::filesystem;

// The names of the regular files below folder, relative to it.
std::set<std::string> goToFiles(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& item : fs::recursive_directory_iterator(folder))
        if (item.is_regular_file())
            names.insert(item.path().lexically_relative(folder).string());
    return names;
}

// Presses End and then the key that puts the last row on the clipboard until clipboard() gives one of
// expected: a list's rows come from work in the background. False when it never did.
bool lastRowBecomes(const QString& copyKey, const std::function<QByteArray()>& clipboard,
                    const std::set<QByteArray>& expected) {
    return waitFor([&] {
        pressKey("End");
        pressKey(copyKey);
        return waitFor([&] { return expected.contains(clipboard()); }, 500);
    });
}

QByteArray goToClipboardText() {
    return QGuiApplication::clipboard()->text().toUtf8();
}

// The path of the first file of the file list on the clipboard, whose addresses keep a name's bytes.
QByteArray goToClipboardPath() {
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    if (!mime || !mime->hasFormat("text/uri-list"))
        return {};
    const QByteArray uri = mime->data("text/uri-list").split('\r').value(0).trimmed();
    if (!uri.startsWith("file://"))
        return {};
    return QByteArray::fromPercentEncoding(uri.mid(7));
}

TEST(GoToPathCheck, FromAFlattenedViewTheTypedFolderIsTheOneShownAndActedOn) {
    test::TempFolder root;
    for (const char* name : {"a/f1.txt", "a/f2.txt", "b/f3.txt"})
        root.write(std::string("home/many/") + name, name);
    root.write("home/music/song1.txt", "1");
    root.write("home/music/song2.txt", "2");
    root.write("config/org.dovel.tovra/conf.nodra",
               "behavior {\n    setCurrentPathAsWindowTitle: true\n}\n"
               "keyBindings {\n    \"Ctrl+Alt+F\": \"core.flatten\"\n}\n");
    fs::create_directories(root / "run");
    fs::permissions(root / "run", fs::perms::owner_all);
    const std::string home = root / "home";
    const auto manyFiles = goToFiles(home + "/many");

    Program program;
    const QString window = startAndFocusProgram(
        program, programEnvironment(QString::fromStdString(root.path())), QString::fromStdString(home));
    ASSERT_FALSE(window.isEmpty());
    QString title;
    const auto titleEndsWith = [&](const QString& end) { return waitForTitleEnding(window, end, title); };
    const auto sheetShown = [&] { return programWindowsBecome(program, 2); };

    // Rows of home: the go-up row, many, music. The left pane enters many and flattens it into a new tab,
    // whose last row is b/f3.txt.
    for (const char* key : {"Home", "Down", "Return"})
        ASSERT_TRUE(pressKey(key));
    ASSERT_TRUE(titleEndsWith("many)")) << title.toStdString();
    ASSERT_TRUE(pressKey("ctrl+alt+f"));
    ASSERT_TRUE(
        lastRowBecomes("ctrl+alt+c", goToClipboardText, {QByteArray::fromStdString(home + "/many/b/f3.txt")}))
        << goToClipboardText().toStdString();
    saveScreenshot("go-to-path-flattened.png");

    // Ctrl+L with music's path: the title, the list and what acts on it are music.
    ASSERT_TRUE(pressKey("ctrl+l"));
    ASSERT_TRUE(sheetShown());
    ASSERT_TRUE(pressKey("ctrl+a"));
    ASSERT_TRUE(xdotool({"type", "--delay", "20", QString::fromStdString(home + "/music")}));
    saveScreenshot("go-to-path-typed-in-flattened.png");
    ASSERT_TRUE(pressKey("Return"));
    ASSERT_TRUE(titleEndsWith("music)")) << title.toStdString();
    ASSERT_TRUE(programWindowsBecome(program, 1));
    ASSERT_TRUE(lastRowBecomes("ctrl+alt+c", goToClipboardText,
                               {QByteArray::fromStdString(home + "/music/song2.txt")}))
        << goToClipboardText().toStdString();
    saveScreenshot("go-to-path-from-flattened.png");

    // Shift+Delete on song2.txt: only that file goes.
    ASSERT_TRUE(pressKey("shift+Delete"));
    ASSERT_TRUE(sheetShown());
    saveScreenshot("go-to-path-from-flattened-delete.png");
    ASSERT_TRUE(pressKey("Return"));
    ASSERT_TRUE(waitFor([&] { return !fs::exists(home + "/music/song2.txt"); }));
    ASSERT_TRUE(programWindowsBecome(program, 1));
    EXPECT_EQ(goToFiles(home + "/music"), std::set<std::string>{"song1.txt"});
    EXPECT_EQ(goToFiles(home + "/many"), manyFiles);

    // F7 makes a folder in music.
    ASSERT_TRUE(pressKey("F7"));
    ASSERT_TRUE(sheetShown());
    ASSERT_TRUE(xdotool({"type", "--delay", "40", "made"}));
    ASSERT_TRUE(pressKey("Return"));
    EXPECT_TRUE(waitFor([&] { return fs::is_directory(home + "/music/made"); }));
    ASSERT_TRUE(programWindowsBecome(program, 1));

    // Backspace leaves music for home.
    ASSERT_TRUE(pressKey("BackSpace"));
    ASSERT_TRUE(titleEndsWith(QString::fromStdString(home) + ")")) << title.toStdString();
    saveScreenshot("go-to-path-back-home.png");

    ASSERT_TRUE(program.endsOnSignal(SIGTERM));
    EXPECT_EQ(goToFiles(home + "/many"), manyFiles);

    // The tab that was flattened is saved with the folder it shows.
    QFile store(QString::fromStdString(root / "state/org.dovel.tovra/defaults.json"));
    ASSERT_TRUE(store.open(QIODevice::ReadOnly));
    const auto windows =
        QJsonDocument::fromJson(store.readAll()).object().value("core.windowConfiguration").toArray();
    const auto left = windows.at(0).toObject().value("panes").toObject().value("left").toArray();
    ASSERT_EQ(left.size(), 2);
    EXPECT_EQ(left.at(1).toObject().value("filePath").toString().toStdString(), home);
}

TEST(GoToPathCheck, InAFolderNamedWithA0xffByteTheRealFolderIsLoaded) {
    test::TempFolder root;
    const std::string home = root / "home";
    const std::string real = home + "/name\xff";
    const std::string lookAlike = home + "/name\xEF\xBF\xBD";
    for (const char* folder : {"home/name\xff", "home/name\xEF\xBF\xBD"})
        root.write(std::string(folder) + "/sub/inner.txt", "inner");
    root.write("config/org.dovel.tovra/conf.nodra", "behavior {\n    setCurrentPathAsWindowTitle: true\n}\n");
    fs::create_directories(root / "run");
    fs::permissions(root / "run", fs::perms::owner_all);
    const std::string favorites = root / "config/org.dovel.tovra/favorites.nodra";

    Program program;
    const QString window = startAndFocusProgram(
        program, programEnvironment(QString::fromStdString(root.path())), QString::fromStdString(home));
    ASSERT_FALSE(window.isEmpty());
    QString title;
    const auto titleEndsWith = [&](const QString& end) { return waitForTitleEnding(window, end, title); };
    const auto sheetShown = [&] { return programWindowsBecome(program, 2); };

    // Rows of home: the go-up row and the two folders, in an order their bytes decide. Ctrl+C on a row puts
    // its address, bytes kept, on the clipboard: the left pane enters the real folder.
    const QByteArray realPath = QByteArray::fromStdString(real);
    ASSERT_TRUE(lastRowBecomes("ctrl+c", goToClipboardPath, {realPath, QByteArray::fromStdString(lookAlike)}))
        << goToClipboardPath().toStdString();
    if (goToClipboardPath() != realPath) {
        ASSERT_TRUE(pressKey("Up"));
        ASSERT_TRUE(pressKey("ctrl+c"));
        ASSERT_TRUE(waitFor([&] { return goToClipboardPath() == realPath; }))
            << goToClipboardPath().toStdString();
    }
    ASSERT_TRUE(pressKey("Return"));
    // The title shows the byte as its value, unlike the look-alike's U+FFFD.
    ASSERT_TRUE(titleEndsWith(QStringLiteral("name\\xFF)"))) << title.toStdString();

    // Ctrl+L, End and "/sub" after the path shown: the real folder's sub.
    ASSERT_TRUE(pressKey("ctrl+l"));
    ASSERT_TRUE(sheetShown());
    ASSERT_TRUE(pressKey("End"));
    ASSERT_TRUE(xdotool({"type", "--delay", "40", "/sub"}));
    saveScreenshot("go-to-path-0xff.png");
    ASSERT_TRUE(pressKey("Return"));
    ASSERT_TRUE(titleEndsWith("sub)")) << title.toStdString();
    ASSERT_TRUE(programWindowsBecome(program, 1));
    ASSERT_TRUE(lastRowBecomes("ctrl+c", goToClipboardPath, {realPath + "/sub/inner.txt"}))
        << goToClipboardPath().toStdString();

    // Shift+Delete on inner.txt deletes the real folder's file; the look-alike's stays.
    ASSERT_TRUE(pressKey("shift+Delete"));
    ASSERT_TRUE(sheetShown());
    ASSERT_TRUE(pressKey("Return"));
    ASSERT_TRUE(waitFor([&] { return !fs::exists(real + "/sub/inner.txt"); }));
    ASSERT_TRUE(programWindowsBecome(program, 1));
    EXPECT_EQ(test::readFile(lookAlike + "/sub/inner.txt"), "inner");
    saveScreenshot("go-to-path-0xff-deleted.png");

    // Ctrl+Shift+D: favorites.nodra cannot hold the name's byte, so it says so and writes nothing.
    ASSERT_TRUE(pressKey("ctrl+shift+d"));
    ASSERT_TRUE(sheetShown());
    saveScreenshot("go-to-path-0xff-favorite-refused.png");
    ASSERT_TRUE(pressKey("Return"));
    ASSERT_TRUE(programWindowsBecome(program, 1));
    // The shipped file stays as it was: neither the look-alike nor any path of the folder came in.
    const std::string written = fs::exists(favorites) ? test::readFile(favorites) : std::string();
    EXPECT_EQ(written.find("name\xEF\xBF\xBD"), std::string::npos) << written;
    EXPECT_EQ(written.find("/sub"), std::string::npos) << written;

    ASSERT_TRUE(program.endsOnSignal(SIGTERM));
}

} // namespace
} // namespace tovra::gui
