/*
 * Compares the style's icons with those of a plain Fusion style built by QStyleFactory, so the
 * expected pixels come from Qt on the same machine and not from stored images. Icons are compared
 * one by one, then as a menu bar paints them, and at the end an icon is used after its style and
 * its widget are destroyed.
 */
#include "Tovra/UI/DeferredIconStyle.h"

#include "Tovra/tests/ChromeTestSupport.h"

#include <QIcon>
#include <QImage>
#include <QMenuBar>
#include <QStyleFactory>
#include <gtest/gtest.h>
#include <memory>

namespace tovra {
namespace {

using DeferredIconStyleTest = test::ChromeTest;

TEST_F(DeferredIconStyleTest, StandardIconsLookAsTheWrappedStyleDraws) {
    const std::unique_ptr<QStyle> plain(QStyleFactory::create("Fusion"));
    DeferredIconStyle style("Fusion");
    for (const auto pixmap :
         {QStyle::SP_ToolBarHorizontalExtensionButton, QStyle::SP_ToolBarVerticalExtensionButton,
          QStyle::SP_DialogOkButton, QStyle::SP_CustomBase}) {
        SCOPED_TRACE(int(pixmap));
        const QIcon expected = plain->standardIcon(pixmap);
        const QIcon icon = style.standardIcon(pixmap);
        EXPECT_EQ(icon.isNull(), expected.isNull());
        // A copy answers like the original, before and after either made its image.
        const QIcon copy = icon;
        // The braces copy all three icons before the loop body runs, so this loop asks for its
        // first pixmap when the copies already exist.
        for (const QIcon& made : {icon, copy, QIcon(icon)}) {
            EXPECT_EQ(made.availableSizes(), expected.availableSizes());
            EXPECT_EQ(made.pixmap(16, 16).toImage(), expected.pixmap(16, 16).toImage());
            EXPECT_EQ(made.pixmap(16, 16, QIcon::Disabled).toImage(),
                      expected.pixmap(16, 16, QIcon::Disabled).toImage());
        }
    }
}

TEST_F(DeferredIconStyleTest, AnOverflowingMenuBarDrawsTheSameExtensionButton) {
    const auto render = [](QStyle& style) {
        QMenuBar bar;
        bar.setStyle(&style);
        for (int i = 0; i < 12; ++i)
            bar.addMenu(QStringLiteral("Menu %1").arg(i));
        // Twelve menus do not fit into 200 pixels, so the bar needs its extension button, which is
        // the icon under test.
        bar.resize(200, bar.sizeHint().height());
        bar.show();
        QCoreApplication::processEvents();
        return bar.grab().toImage();
    };
    const std::unique_ptr<QStyle> plain(QStyleFactory::create("Fusion"));
    DeferredIconStyle deferred("Fusion");
    const QImage expected = render(*plain);
    EXPECT_EQ(render(deferred), expected);
}

TEST_F(DeferredIconStyleTest, AnIconOutlivesItsStyle) {
    auto style = std::make_unique<DeferredIconStyle>("Fusion");
    auto bar = std::make_unique<QMenuBar>();
    bar->setStyle(style.get());
    const QIcon icon = style->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton, nullptr, bar.get());
    // The bar goes first: setStyle does not take ownership, and a live widget must not keep a
    // deleted style.
    bar.reset();
    style.reset();
    // Nothing left to ask: an empty image, no crash.
    EXPECT_TRUE(icon.pixmap(16, 16).isNull());
}

} // namespace
} // namespace tovra
