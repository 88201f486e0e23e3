// The themes picker in the built program: Ctrl+Shift+T opens "Switch Theme"; moving the highlight onto
// "Dark" repaints the window dark at once, Escape brings the configured theme back and leaves conf.nodra
// alone; choosing "Dark" with Return writes it to conf.nodra, keeping the file's comment.
#include "GuiCheck.h"
#include "Tovra/tests/TempFolder.h"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QPoint>
#include <QProcess>
#include <QRect>
#include <QScreen>
#include <filesystem>
#include <gtest/gtest.h>
#include <signal.h>

namespace tovra::gui {
namespace {

// An action that notes it ran: bound in the configuration, it shows that the program has read it.
constexpr const char* kReloadProbe = R"(plugin { id = "reload", name = "Reload", apiVersion = "2.2" }
action { id = "mark", name = "Mark", apply = function()
    io.open(tovrax.getHomeDirectory() .. "/../marked", "w"):close()
end }
)";

QString visibleThemePicker() {
    return xdotoolOutput({"search", "--onlyvisible", "--name", "^Switch Theme$"}).trimmed();
}

// Opens the picker and gives it the keyboard, as there is no window manager to do it.
bool openThemePicker(const QString& window) {
    if (!xdotool({"windowfocus", "--sync", window}) || !pressKey("ctrl+shift+t"))
        return false;
    QString bar;
    const bool shown = waitFor([&] {
        bar = visibleThemePicker().section('\n', 0, 0);
        return !bar.isEmpty();
    });
    return shown && xdotool({"windowfocus", "--sync", bar});
}

TEST(ThemePickerCheck, CtrlShiftTPreviewsRestoresAndChoosesATheme) {
    test::TempFolder root;
    root.write("home/notes.txt", "1");
    const std::string conf = "config/org.dovel.tovra/conf.nodra";
    const std::string configured = "// kept\nbehavior {\n    theme: \"Default\"\n}\n";
    root.write(conf, configured);
    root.write("config/org.dovel.tovra/Plugins/reload.lua", kReloadProbe);
    std::filesystem::create_directories(root / "run");
    std::filesystem::permissions(root / "run", std::filesystem::perms::owner_all);

    Program program;
    ASSERT_TRUE(startProgram(program, programEnvironment(QString::fromStdString(root.path())),
                             QString::fromStdString(root / "home")));
    const QString window = processWindow(program);
    ASSERT_FALSE(window.isEmpty());
    ASSERT_TRUE(answered(window));

    // A point of the left list below its rows, left of where the picker floats.
    const QRect frame = windowGeometry(window);
    ASSERT_GT(frame.height(), 300);
    const QPoint probe(frame.x() + 40, frame.y() + frame.height() * 2 / 3);
    const auto lightness = [&] {
        return QGuiApplication::primaryScreen()->grabWindow(0).toImage().pixelColor(probe).lightness();
    };
    EXPECT_TRUE(waitFor([&] { return lightness() > 128; })) << "the default theme is light";

    // The query selects its best match, which the window previews (a Down pressed before the matches came
    // would pick a row of the unfiltered list).
    ASSERT_TRUE(openThemePicker(window));
    ASSERT_TRUE(xdotool({"type", "--delay", "40", "dark"}));
    EXPECT_TRUE(waitFor([&] { return lightness() < 128; })) << "the highlighted theme is not previewed";
    saveScreenshot("theme-picker.png");
    ASSERT_TRUE(pressKey("Escape"));
    EXPECT_TRUE(waitFor([] { return visibleThemePicker().isEmpty(); }));
    EXPECT_TRUE(waitFor([&] { return lightness() > 128; })) << "dismissing kept the preview";
    EXPECT_EQ(test::readFile(root / conf), configured);

    ASSERT_TRUE(openThemePicker(window));
    ASSERT_TRUE(xdotool({"type", "--delay", "40", "dark"}));
    ASSERT_TRUE(waitFor([&] { return lightness() < 128; })) << "the best match is not selected";
    ASSERT_TRUE(pressKey("Return"));
    EXPECT_TRUE(waitFor([] { return visibleThemePicker().isEmpty(); }));
    EXPECT_TRUE(
        waitFor([&] { return test::readFile(root / conf).find("theme: \"Dark\"") != std::string::npos; }));
    const std::string written = test::readFile(root / conf);
    EXPECT_NE(written.find("// kept"), std::string::npos) << written;
    // The written file comes back through the configuration's reload: the theme stays through it. A key
    // added to the file after the program wrote it works once a reload has read the file.
    EXPECT_TRUE(waitFor([&] { return lightness() < 128; })) << "the chosen theme did not stay";
    root.write(conf, written + "keyBindings {\n    \"Ctrl+Alt+J\": \"reload.mark\"\n}\n");
    EXPECT_TRUE(waitFor([&] { return pressKey("ctrl+alt+j") && std::filesystem::exists(root / "marked"); }))
        << "the configuration was not read again";
    EXPECT_LT(lightness(), 128) << "the chosen theme did not stay";
    saveScreenshot("theme-chosen.png");

    ASSERT_TRUE(program.endsOnSignal(SIGTERM));
}

} // namespace
} // namespace tovra::gui
