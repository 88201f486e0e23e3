// The built program with a conf.nodra that does not parse or read: saved broken or replaced by a FIFO while
// it runs, the settings before stay and the status line names the problem, and the fixed file applies;
// started with the broken file, the defaults apply and the status line names the line, as it does for a
// favorites.nodra that is not UTF-8.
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
#include <iostream>
#include <sys/stat.h>

namespace tovra::gui {
namespace {

const std::string conf = "config/org.dovel.tovra/conf.nodra";
const std::string darkTheme = "behavior {\n    theme: \"Dark\"\n}\n";
// The closing brace is missing: the error is at the end, line 4.
const std::string brokenDarkTheme = "behavior {\n    theme: \"Dark\"\n\n";

// The running program with its error output kept for the check; SIGTERM ends it.
class RunningProgram {
public:
    explicit RunningProgram(test::TempFolder& root) {
        root.write("home/notes.txt", "changed today");
        std::filesystem::create_directories(root / "run");
        std::filesystem::permissions(root / "run", std::filesystem::perms::owner_all);
        program.setProcessChannelMode(QProcess::SeparateChannels);
        started = startProgram(program, programEnvironment(QString::fromStdString(root.path())),
                               QString::fromStdString(root / "home"));
    }

    // Waits for an error-output line that contains text.
    bool logged(const std::string& text) {
        return waitFor([&] {
            const auto more = program.readAllStandardError().toStdString();
            std::cerr << more;
            errors += more;
            return errors.find(text) != std::string::npos;
        });
    }

    // The lightness of a point of the left list below its rows.
    int listLightness() {
        if (probe.isNull()) {
            const QRect frame = windowGeometry(window);
            probe = QPoint(frame.x() + frame.width() / 4, frame.y() + frame.height() * 2 / 3);
        }
        return QGuiApplication::primaryScreen()->grabWindow(0).toImage().pixelColor(probe).lightness();
    }

    Program program;
    bool started = false;
    QString window;
    std::string errors;
    QPoint probe;
};

TEST(ConfigurationErrorCheck, ABrokenSaveKeepsTheSettingsAndNamesTheLine) {
    test::TempFolder root;
    root.write(conf, darkTheme);
    RunningProgram running(root);
    ASSERT_TRUE(running.started);
    running.window = processWindow(running.program);
    ASSERT_FALSE(running.window.isEmpty());
    ASSERT_TRUE(answered(running.window));
    EXPECT_TRUE(waitFor([&] { return running.listLightness() < 128; })) << "the dark theme is configured";

    running.errors.clear();
    root.write(conf, brokenDarkTheme);
    ASSERT_TRUE(running.logged("conf.nodra: line 4: ")) << "the error is logged with its line";
    ASSERT_TRUE(answered(running.window));
    saveScreenshot("configuration-error-live.png");
    EXPECT_LT(running.listLightness(), 128) << "the settings before stay";

    // A file that can't be read is an error like any other.
    running.errors.clear();
    std::filesystem::remove(root / conf);
    ASSERT_EQ(::mkfifo((root / conf).c_str(), 0600), 0);
    ASSERT_TRUE(running.logged("conf.nodra: The file can't be read: it is a FIFO, not a regular file"));
    ASSERT_TRUE(answered(running.window));
    saveScreenshot("configuration-unreadable-live.png");
    EXPECT_LT(running.listLightness(), 128) << "the settings before stay";

    std::filesystem::remove(root / conf);
    root.write(conf, "behavior {\n    theme: \"Default\"\n}\n");
    EXPECT_TRUE(waitFor([&] { return running.listLightness() > 128; })) << "the fixed file applies";
    saveScreenshot("configuration-error-fixed.png");
}

TEST(ConfigurationErrorCheck, StartedWithABrokenFileTheDefaultsApplyAndTheLineIsNamed) {
    test::TempFolder root;
    root.write(conf, brokenDarkTheme);
    root.write("config/org.dovel.tovra/favorites.nodra", "Caf\xe9: \"/tmp\"\n");
    RunningProgram running(root);
    ASSERT_TRUE(running.started);
    running.window = processWindow(running.program);
    ASSERT_FALSE(running.window.isEmpty());
    ASSERT_TRUE(running.logged("conf.nodra: line 4: "));
    ASSERT_TRUE(running.logged("favorites.nodra: line 1: The text is not UTF-8"));
    ASSERT_TRUE(answered(running.window));
    EXPECT_TRUE(waitFor([&] { return running.listLightness() > 128; })) << "the default theme applies";
    saveScreenshot("configuration-error-start.png");
}

} // namespace
} // namespace tovra::gui
