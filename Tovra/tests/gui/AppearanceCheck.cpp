// The theme's appearance in the built program: after "Dark" or "Commander" is chosen in the themes picker,
// the menu bar, the New Folder sheet, the ordering sheet, an alert, the file menu and the favorites
// pop-up are dark with text that reads on them; after "Default" they are light again, without a restart.
#include "GuiCheck.h"
#include "Tovra/tests/TempFolder.h"
#include "TovraApi/Theme/ColorLevels.h"

#include <QColor>
#include <QImage>
#include <QProcess>
#include <QRect>
#include <QStringList>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <signal.h>

namespace tovra::gui {
namespace {

// What a window looks like: the luminance of its pixels and how many of them stand out from its ground as
// text does (at least 4.5:1).
struct Looks {
    double meanLuminance = 0;
    double brightShare = 0;
    double darkShare = 0;
    QColor ground;
    int readablePixels = 0;
};

Looks looksOf(const QImage& image) {
    Looks looks;
    // Inside the frame: a border line is not text.
    const QRect inner = image.rect().adjusted(3, 3, -3, -3);
    std::map<QRgb, int> counts;
    for (int y = inner.top(); y <= inner.bottom(); ++y)
        for (int x = inner.left(); x <= inner.right(); ++x)
            ++counts[image.pixel(x, y)];
    int most = 0;
    for (const auto& [colour, count] : counts) {
        if (count > most) {
            most = count;
            looks.ground = QColor::fromRgb(colour);
        }
    }
    const double pixels = double(inner.width()) * inner.height();
    for (const auto& [colour, count] : counts) {
        const QColor pixel = QColor::fromRgb(colour);
        const double luminance = relativeLuminance(pixel);
        looks.meanLuminance += luminance * count / pixels;
        looks.brightShare += luminance > 0.4 ? count / pixels : 0;
        looks.darkShare += luminance < 0.1 ? count / pixels : 0;
        if (contrastRatio(pixel, looks.ground) >= 4.5)
            looks.readablePixels += count;
    }
    return looks;
}

// Dark: a dark ground, dark on average, hardly a light field; light the other way round. Either way, text
// that reads on the ground.
testing::AssertionResult looksLike(bool dark, const QImage& image) {
    if (image.isNull() || image.width() < 20 || image.height() < 12)
        return testing::AssertionFailure() << "no image of the window";
    const Looks looks = looksOf(image);
    const double ground = relativeLuminance(looks.ground);
    const bool appearance = dark ? ground < 0.1 && looks.meanLuminance < 0.15 && looks.brightShare < 0.15
                                 : ground > 0.6 && looks.meanLuminance > 0.5 && looks.darkShare < 0.15;
    if (appearance && looks.readablePixels >= 30)
        return testing::AssertionSuccess();
    return testing::AssertionFailure()
           << (dark ? "not dark" : "not light") << " or unreadable: ground "
           << looks.ground.name().toStdString() << ", mean luminance " << looks.meanLuminance
           << ", light share " << looks.brightShare << ", dark share " << looks.darkShare
           << ", readable pixels " << looks.readablePixels;
}

// The program's visible window other than its main window, once there is one; empty when none showed.
QString otherWindow(const QProcess& program, const QString& main) {
    QString found;
    waitFor([&] {
        const QStringList windows =
            xdotoolOutput({"search", "--onlyvisible", "--pid", QString::number(program.processId())})
                .split('\n', Qt::SkipEmptyParts);
        for (const QString& window : windows)
            if (window.trimmed() != main)
                found = window.trimmed();
        return !found.isEmpty() && windowGeometry(found).width() > 20;
    });
    return found;
}

TEST(AppearanceCheck, EveryWindowTakesTheThemesAppearanceOnEachSwitch) {
    test::TempFolder root;
    root.write("home/a.txt", "a");
    std::filesystem::create_directories(root / "home/sub");
    const std::string conf = "config/org.dovel.tovra/conf.nodra";
    root.write(conf, "behavior {\n    theme: \"Default\"\n}\n"
                     "keyBindings {\n    \"Ctrl+Alt+O\": \"core.ordering\"\n}\n");
    std::filesystem::create_directories(root / "run");
    std::filesystem::permissions(root / "run", std::filesystem::perms::owner_all);

    Program program;
    const QString window =
        startAndFocusProgram(program, programEnvironment(QString::fromStdString(root.path())),
                             QString::fromStdString(root / "home"));
    ASSERT_FALSE(window.isEmpty());
    const QRect frame = windowGeometry(window);
    ASSERT_GT(frame.height(), 300);
    // The left list below its rows.
    const QRect listArea(20, frame.height() / 2, frame.width() / 4, frame.height() / 5);

    const auto chooseTheme = [&](const QString& name) {
        if (!xdotool({"windowfocus", "--sync", window}) || !pressKey("ctrl+shift+t") ||
            !focusWindowNamed("Switch Theme") || !xdotool({"type", "--delay", "40", name.toLower()}))
            return false;
        // The best match is previewed, then Return keeps it.
        const bool dark = name != "Default";
        return waitFor([&] {
                   const Looks looks = looksOf(windowImage(window, listArea));
                   return dark == (relativeLuminance(looks.ground) < 0.2);
               }) &&
               pressKey("Return") && windowNamedClosed("Switch Theme") && programWindowsBecome(program, 1) &&
               waitFor([&] {
                   return test::readFile(root / conf).find("theme: \"" + name.toStdString() + "\"") !=
                          std::string::npos;
               });
    };

    // Opens a window with keys, checks how it looks and closes it with Escape.
    const auto check = [&](const QString& theme, bool dark, const QString& what, const QStringList& keys) {
        SCOPED_TRACE(what.toStdString());
        ASSERT_TRUE(xdotool({"windowfocus", "--sync", window}));
        ASSERT_TRUE(pressKeys(keys));
        const QString shown = otherWindow(program, window);
        ASSERT_FALSE(shown.isEmpty()) << "no window";
        // A sheet or an alert lays itself out once shown: its look is waited for. (It never holds still: a
        // field's caret blinks.)
        QImage image;
        waitFor([&] {
            image = windowImage(shown);
            return static_cast<bool>(looksLike(dark, image));
        });
        saveScreenshot(QString("appearance-%1-%2.png").arg(theme, what));
        EXPECT_TRUE(looksLike(dark, image));
        ASSERT_TRUE(pressKey("Escape"));
        ASSERT_TRUE(programWindowsBecome(program, 1)) << "it did not close";
    };

    for (const QString theme : {"Dark", "Commander", "Default"}) {
        SCOPED_TRACE(theme.toStdString());
        const bool dark = theme != "Default";
        ASSERT_TRUE(chooseTheme(theme));
        EXPECT_TRUE(looksLike(dark, windowImage(window, QRect(0, 0, frame.width(), 19)))) << "the menu bar";
        check(theme, dark, "new-folder", {"F7"});
        check(theme, dark, "ordering", {"ctrl+alt+o"});
        // Shift+Delete on a.txt asks first.
        check(theme, dark, "alert", {"End", "shift+Delete"});
        check(theme, dark, "file-menu", {"End", "shift+F10"});
        check(theme, dark, "favorites", {"ctrl+d"});
    }
    EXPECT_TRUE(std::filesystem::exists(root / "home/a.txt"));

    ASSERT_TRUE(program.endsOnSignal(SIGTERM));
}

// A plug-in built for an older Tovra is refused with an alert while the plug-ins load, before start-up has
// applied the theme: under Dark the alert is dark all the same.
TEST(AppearanceCheck, APluginAlertAtStartUpTakesTheThemesAppearance) {
    test::TempFolder root;
    std::filesystem::create_directories(root / "home");
    root.write("config/org.dovel.tovra/conf.nodra", "behavior {\n    theme: \"Dark\"\n}\n");
    root.write("config/org.dovel.tovra/Plugins/old.lua",
               "plugin { id = \"old\", name = \"Old\", apiVersion = \"1.0\" }\n");
    std::filesystem::create_directories(root / "run");
    std::filesystem::permissions(root / "run", std::filesystem::perms::owner_all);

    Program program;
    ASSERT_TRUE(startProgram(program, programEnvironment(QString::fromStdString(root.path())),
                             QString::fromStdString(root / "home")));
    // The first window is the alert: the main window comes after it.
    const QString alert = processWindow(program);
    ASSERT_FALSE(alert.isEmpty());
    QImage image;
    waitFor([&] {
        image = windowImage(alert);
        return static_cast<bool>(looksLike(true, image));
    });
    saveScreenshot("appearance-plugin-alert.png");
    EXPECT_TRUE(looksLike(true, image));
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", alert}));
    ASSERT_TRUE(pressKey("Return"));
    ASSERT_TRUE(programWindowsBecome(program, 1)) << "no main window after the alert";

    ASSERT_TRUE(program.endsOnSignal(SIGTERM));
}

} // namespace
} // namespace tovra::gui
