// The built program on a plain X session (no desktop names an icon theme): rows show the installed theme's
// folder icon, in the go-up row and in a folder's row; with no icon theme at all, the shipped icons.
#include "GuiCheck.h"
#include "Tovra/tests/TempFolder.h"

#include <QFile>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QScreen>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <signal.h>

namespace tovra::gui {
namespace {

// The colour most of an icon's opaque pixels have.
QColor mainColour(const QImage& icon) {
    std::map<QRgb, int> counts;
    for (int y = 0; y < icon.height(); ++y)
        for (int x = 0; x < icon.width(); ++x)
            if (const QRgb pixel = icon.pixel(x, y); qAlpha(pixel) == 255)
                ++counts[pixel];
    QRgb best = 0;
    int most = 0;
    for (const auto& [pixel, count] : counts)
        if (count > most) {
            best = pixel;
            most = count;
        }
    return QColor::fromRgba(best);
}

// The lines of strip from the first to the last that hold pixels of that colour; 0 when none does.
int heightWithColour(const QImage& screen, const QRect& strip, const QColor& colour) {
    int first = -1, last = -1;
    for (int y = strip.top(); y <= strip.bottom(); ++y)
        for (int x = strip.left(); x <= strip.right(); ++x)
            if (screen.pixelColor(x, y) == colour) {
                first = first < 0 ? y : first;
                last = y;
                break;
            }
    return first < 0 ? 0 : last - first + 1;
}

struct Case {
    const char* what;
    QStringList themes; // linked into the data folder
    QString expectedIcon;
    const char* screenshot;
};

TEST(IconThemeCheck, RowsShowFolderIconsWithoutADesktopTheme) {
    const Case cases[] = {
        {"the installed themes",
         {"Adwaita", "hicolor"},
         "/usr/share/icons/Adwaita/16x16/places/folder.png",
         "icons-installed-theme.png"},
        {"no icon theme at all", {}, ":/tovra/icons/folder.svg", "icons-shipped.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.themes.isEmpty() && !QFile::exists(c.expectedIcon))
            GTEST_SKIP() << "no " << c.expectedIcon.toStdString();
        test::TempFolder root;
        root.write("home/alpha/one.txt", "1");
        root.write("home/notes.txt", "2");
        std::filesystem::create_directories(root / "run");
        std::filesystem::permissions(root / "run", std::filesystem::perms::owner_all);
        std::filesystem::create_directories(root / "share/icons");
        std::filesystem::create_directory_symlink("/usr/share/mime", root / "share/mime");
        for (const QString& theme : c.themes)
            std::filesystem::create_directory_symlink("/usr/share/icons/" + theme.toStdString(),
                                                      root / ("share/icons/" + theme.toStdString()));

        QProcessEnvironment environment = programEnvironment(QString::fromStdString(root.path()));
        for (const char* name : {"XDG_CURRENT_DESKTOP", "XDG_SESSION_DESKTOP", "DESKTOP_SESSION",
                                 "GNOME_DESKTOP_SESSION_ID", "KDE_FULL_SESSION", "QT_QPA_PLATFORMTHEME"})
            environment.remove(name);
        environment.insert("XDG_DATA_DIRS", QString::fromStdString(root / "share"));
        Program program;
        ASSERT_TRUE(startProgram(program, environment, QString::fromStdString(root / "home")));
        const QString window = processWindow(program);
        ASSERT_FALSE(window.isEmpty());
        ASSERT_TRUE(answered(window));

        // The window's place on the screen.
        const QRect frame = windowGeometry(window);
        ASSERT_GT(frame.width(), 100);
        const QColor folder = mainColour(QIcon(c.expectedIcon).pixmap(16, 16).toImage());
        // The icons' column of the left pane: "..", "alpha" and notes.txt, two of them folders.
        const QRect strip(frame.left(), frame.top(), 40, frame.height());
        // The rows and their icons come after the window: until both folder rows show one.
        waitFor([&] {
            const QImage shown = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
            return heightWithColour(shown, strip, folder) > 16;
        });
        const QImage screen(saveScreenshot(c.screenshot));
        ASSERT_FALSE(screen.isNull());
        // More than one icon high (the go-up row and alpha's), less than three rows (notes.txt has none).
        const int height = heightWithColour(screen, strip, folder);
        EXPECT_GT(height, 16) << "no folder icons in the go-up row and alpha's row ("
                              << folder.name().toStdString() << ")";
        EXPECT_LT(height, 48);

        EXPECT_TRUE(program.endsOnSignal(SIGTERM));
    }
}

} // namespace
} // namespace tovra::gui
