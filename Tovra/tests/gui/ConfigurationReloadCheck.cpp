// The built program follows a change of its configuration file while it runs: conf.nodra saved with the
// "Dark" theme in place of "Default" repaints the window dark, without a restart.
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
#include <gtest/gtest.h>
#include <signal.h>

namespace tovra::gui {
namespace {

std::string configuration(const char* theme) {
    return std::string("behavior {\n    theme: \"") + theme + "\"\n}\n";
}

TEST(ConfigurationReloadCheck, SavingTheConfigurationRepaintsTheRunningProgram) {
    test::TempFolder root;
    root.write("home/notes.txt", "changed today");
    const std::string conf = "config/org.dovel.tovra/conf.nodra";
    root.write(conf, configuration("Default"));
    std::filesystem::create_directories(root / "run");
    std::filesystem::permissions(root / "run", std::filesystem::perms::owner_all);

    Program program;
    ASSERT_TRUE(startProgram(program, programEnvironment(QString::fromStdString(root.path())),
                             QString::fromStdString(root / "home")));
    const QString window = processWindow(program);
    ASSERT_FALSE(window.isEmpty());
    ASSERT_TRUE(answered(window));

    // A point of the left list below its rows: the list's background.
    const QRect frame = windowGeometry(window);
    ASSERT_GT(frame.width(), 100);
    ASSERT_GT(frame.height(), 100);
    const QPoint probe(frame.x() + frame.width() / 4, frame.y() + frame.height() * 2 / 3);
    const auto lightness = [&] {
        return QGuiApplication::primaryScreen()->grabWindow(0).toImage().pixelColor(probe).lightness();
    };

    EXPECT_TRUE(waitFor([&] { return lightness() > 128; })) << "the default theme is light";
    saveScreenshot("configuration-reload-before.png");

    root.write(conf, configuration("Dark"));
    EXPECT_TRUE(waitFor([&] { return lightness() < 128; })) << "the window never turned dark";
    saveScreenshot("configuration-reload-after.png");

    ASSERT_TRUE(program.endsOnSignal(SIGTERM));
}

} // namespace
} // namespace tovra::gui
