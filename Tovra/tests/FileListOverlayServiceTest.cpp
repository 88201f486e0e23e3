/*
 * Checks that the overlay service derives its fonts from the configured file list font and makes
 * its hidden, click-through window only on request. Each test builds its own service over a
 * configuration held as text, so the font test can swap that text and ask the same service again.
 */
#include "Tovra/Shell/FileListOverlayService.h"

#include "Tovra/tests/ChromeConfiguration.h"
#include "Tovra/tests/ChromeTestSupport.h"

#include <QApplication>
#include <QFontDatabase>

namespace tovra {
namespace {

using test::ChromeTest;

TEST_F(ChromeTest, OverlayFontsFollowTheFileListFont) {
    const auto configuration =
        std::make_shared<test::ChromeConfiguration>("fonts: {files: [\"Default\", 13]}");
    FileListOverlayService service(configuration);
    const auto& fonts = service.fonts();
    // The title is two pixels larger than the configured size, 13 + 2 = 15 here and 20 + 2 = 22
    // below; the attribute fonts take the size as it is.
    EXPECT_EQ(fonts.title.pixelSize(), 15);
    EXPECT_EQ(fonts.attributeName.pixelSize(), 13);
    EXPECT_TRUE(fonts.attributeName.bold());
    EXPECT_EQ(fonts.attributeValue.pixelSize(), 13);
    EXPECT_FALSE(fonts.attributeValue.bold());
    EXPECT_EQ(fonts.monospacedAttributeValue.pixelSize(), 13);
    EXPECT_EQ(fonts.monospacedAttributeValue.weight(), QFont::Normal);
    EXPECT_EQ(fonts.monospacedAttributeValue.family(),
              QFontDatabase::systemFont(QFontDatabase::FixedFont).family());

    // A changed key counts at the next read, without a reload call.
    configuration->setText("fonts: {files: [\"Default\", 20]}");
    EXPECT_EQ(service.fonts().title.pixelSize(), 22);
    EXPECT_EQ(service.fonts().monospacedAttributeValue.pixelSize(), 20);
}

TEST_F(ChromeTest, OverlayWindowIsHiddenAndLetsTheMousePass) {
    // Compared as a difference, so top-level widgets that already exist in the process don't
    // disturb the check.
    const auto windows = QApplication::topLevelWidgets().size();
    FileListOverlayService service(std::make_shared<test::ChromeConfiguration>());
    // Nothing is made for an overlay until one is asked for: the start-up needs none.
    EXPECT_EQ(QApplication::topLevelWidgets().size(), windows);
    // The first call for the window has to come after the count above, because asking for it may
    // create it.
    EXPECT_TRUE(service.overlayWindow().isHidden());
    EXPECT_TRUE(service.overlayWindow().testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_TRUE(service.overlayWindow().windowFlags().testFlag(Qt::WindowTransparentForInput));
    EXPECT_TRUE(service.overlayWindow().windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(service.overlayText().wordWrap());
    EXPECT_TRUE(service.overlayText().text().isEmpty());
    EXPECT_EQ(service.lastIndex(), -1);
}

} // namespace
} // namespace tovra
