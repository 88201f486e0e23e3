/*
 * Checks how displayFont turns a configured font into one sized in pixels with its family kept,
 * and that FontMetricsValue measures the font so made. Both tests create a WidgetApplication
 * first, because Qt needs an application object before fonts are used.
 */
#include "Tovra/ListView/DisplayFont.h"

#include "Tovra/tests/WidgetApplication.h"

#include <QFontMetricsF>
#include <gtest/gtest.h>

namespace tovra {
namespace {

TEST(DisplayFontTest, ConfiguredSizesBecomePixelSizes) {
    const test::WidgetApplication app;
    struct Case {
        const char* what;
        QFont configured;
        int pixelSize;
    };
    QFont pixels("Sans");
    pixels.setPixelSize(20);
    // One point becomes one pixel: 12.5 gives 13, while 0.2, which plain rounding would turn into
    // 0, is held at 1. A font already sized in pixels keeps its 20.
    const Case cases[] = {
        {"whole points", QFont("Sans", 12), 12},
        {"half a point rounds up",
         [] {
             QFont f("Sans");
             f.setPointSizeF(12.5);
             return f;
         }(),
         13},
        {"tiny sizes stay visible",
         [] {
             QFont f("Sans");
             f.setPointSizeF(0.2);
             return f;
         }(),
         1},
        {"a pixel size is kept", pixels, 20},
    };
    for (const Case& c : cases) {
        const QFont font = displayFont(c.configured);
        EXPECT_EQ(font.pixelSize(), c.pixelSize) << c.what;
        EXPECT_EQ(font.family(), c.configured.family()) << c.what;
    }
}

TEST(DisplayFontTest, MetricsAreThoseOfTheFontAsDrawn) {
    const test::WidgetApplication app;
    const QFont font = displayFont(QFont("Sans", 24));
    const FontMetricsValue metrics = FontMetricsValue::of(font);
    // A 24-pixel font is about 24 pixels from ascent to descent, capitals about two thirds of it.
    EXPECT_GT(metrics.lineHeight, 20);
    EXPECT_LT(metrics.lineHeight, 40);
    EXPECT_GT(metrics.capHeight, 10);
    EXPECT_LT(metrics.capHeight, metrics.lineHeight);
}

} // namespace
} // namespace tovra
