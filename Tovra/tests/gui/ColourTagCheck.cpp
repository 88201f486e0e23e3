// The built program's rows show colour-tag dots: a file tagged as the desktop tags files (the extended
// attribute "user.xdg.tags") shows the dots of its colours at the end of its name.
#include "GuiCheck.h"
#include "Tovra/tests/TempFolder.h"

#include <QColor>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QRect>
#include <QScreen>
#include <filesystem>
#include <gtest/gtest.h>
#include <signal.h>
#include <string>
#include <sys/xattr.h>

namespace tovra::gui {
namespace {

// The pixels of rect in exactly that colour, as the middle of a dot is drawn.
int pixelsOf(const QImage& screen, const QRect& rect, QRgb colour) {
    int count = 0;
    const QRect inside = rect.intersected(screen.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            count += (screen.pixel(x, y) & 0xffffff) == (colour & 0xffffff);
    return count;
}

TEST(ColourTagCheck, ATaggedRowShowsItsDots) {
    test::TempFolder root;
    const std::string tagged = root.write("home/tagged.txt", "x");
    root.write("home/untagged.txt", "y");
    // The last three tags count, and Work is no colour: a blue and a green dot, no red one.
    const std::string tags = "Red,Work,Blue,Green";
    if (::setxattr(tagged.c_str(), "user.xdg.tags", tags.data(), tags.size(), 0) != 0)
        GTEST_SKIP() << "the temporary folder keeps no user attributes";
    std::filesystem::create_directories(root / "run");
    std::filesystem::permissions(root / "run", std::filesystem::perms::owner_all);

    Program program;
    ASSERT_TRUE(startProgram(program, programEnvironment(QString::fromStdString(root.path())),
                             QString::fromStdString(root / "home")));
    const QString window = processWindow(program);
    ASSERT_FALSE(window.isEmpty());
    ASSERT_TRUE(answered(window));
    const QRect frame = windowGeometry(window);
    ASSERT_GT(frame.width(), 100);

    // The dots are 16 px circles inset by 2: each pane's row shows at least the middle of both.
    const QRgb blue = QColor(0x3F, 0xA8, 0xF0).rgb(), green = QColor(0x5E, 0xC5, 0x3F).rgb(),
               red = QColor(0xFB, 0x49, 0x4A).rgb();
    const auto dotsShown = [&] {
        const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
        return pixelsOf(screen, frame, blue) >= 2 * 50 && pixelsOf(screen, frame, green) >= 2 * 50;
    };
    // Rows come first; their tags are read after them, and the dots' pictures on a worker.
    EXPECT_TRUE(waitFor(dotsShown)) << "no colour-tag dots";
    const QImage screen(saveScreenshot("colour-tag-dots.png"));
    ASSERT_FALSE(screen.isNull());
    EXPECT_EQ(pixelsOf(screen, frame, red), 0) << "a red dot for a tag that is not among the last three";

    EXPECT_TRUE(program.endsOnSignal(SIGTERM));
}

} // namespace
} // namespace tovra::gui
