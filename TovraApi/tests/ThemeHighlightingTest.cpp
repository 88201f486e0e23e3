/*
 * Checks how a palette is built from base colours and read by index. fromBaseColors keeps the base
 * colours as given, repeats included, then adds blends between different ones, leaving out those
 * too close to a colour already there; a colour without an RGB form gives no palette at all.
 * Reading by index wraps around the length of the palette, so the exact count and order matter to
 * the tests.
 */
#include "TovraApi/Theme/ThemeHighlighting.h"

#include <gtest/gtest.h>

namespace tovra {
namespace {

using Index = ThemeHighlighting::Index;

QColor rgbF(float red, float green, float blue) {
    return QColor::fromRgbF(red, green, blue);
}

void expectNear(const QColor& actual, const QColor& expected) {
    EXPECT_NEAR(actual.redF(), expected.redF(), 1e-3);
    EXPECT_NEAR(actual.greenF(), expected.greenF(), 1e-3);
    EXPECT_NEAR(actual.blueF(), expected.blueF(), 1e-3);
    EXPECT_NEAR(actual.alphaF(), expected.alphaF(), 1e-3);
}

TEST(ThemeHighlightingTest, EqualColoursGiveNoBlends) {
    const QColor black(0, 0, 0);
    const auto palette = ThemeHighlighting::fromBaseColors({black, black, black, black});
    ASSERT_TRUE(palette);
    EXPECT_EQ(palette->count(), 4u);
    for (std::int64_t i = 0; i < 5; ++i)
        EXPECT_EQ((*palette)[Index(i)], black) << i;
}

TEST(ThemeHighlightingTest, TwoColoursBlendBothWaysWithoutDuplicates) {
    const QColor a(0, 0, 0);
    const QColor b(255, 255, 255);
    const auto palette = ThemeHighlighting::fromBaseColors({a, a, b, b});
    ASSERT_TRUE(palette);
    // b towards a gives the same greys as a towards b: those are dropped.
    ASSERT_EQ(palette->count(), 8u);
    EXPECT_EQ((*palette)[Index(0)], a);
    EXPECT_EQ((*palette)[Index(1)], a);
    EXPECT_EQ((*palette)[Index(2)], b);
    EXPECT_EQ((*palette)[Index(3)], b);
    // Blends run from the first colour to the second in steps of 0.2, so k from 1 to 4 gives the
    // greys 0.2, 0.4, 0.6 and 0.8 at indexes 4 to 7.
    for (int k = 1; k <= 4; ++k)
        expectNear((*palette)[Index(3 + k)], rgbF(0.2f * k, 0.2f * k, 0.2f * k));

    // Two different colours: four blends one way; the way back gives the same four.
    const auto mixed = ThemeHighlighting::fromBaseColors({QColor(255, 0, 0), QColor(0, 0, 255)});
    ASSERT_TRUE(mixed);
    EXPECT_EQ(mixed->count(), 2u + 4u);
    expectNear((*mixed)[Index(2)], rgbF(0.8f, 0, 0.2f));
}

TEST(ThemeHighlightingTest, BlendsWithinATenthOfAPaletteColourAreDropped) {
    const QColor a(0, 0, 0);
    // The blends have red 0.08, 0.16, 0.24 and 0.32. 0.08 is too near to 0, 0.16 stays, 0.24 is
    // then within 0.1 of 0.16, and 0.32 is within 0.1 of 0.4.
    const QColor b = rgbF(0.4f, 0, 0);
    const auto palette = ThemeHighlighting::fromBaseColors({a, a, b, b});
    ASSERT_TRUE(palette);
    // Of all blends only the one at 0.4 (red 0.16) is more than 0.1 away from the colours before it.
    ASSERT_EQ(palette->count(), 5u);
    expectNear((*palette)[Index(4)], rgbF(0.16f, 0, 0));
}

TEST(ThemeHighlightingTest, IndexesCycleThroughThePalette) {
    const QColor a(0, 0, 0);
    const QColor b = rgbF(0.4f, 0, 0);
    const auto palette = ThemeHighlighting::fromBaseColors({a, a, b, b});
    ASSERT_TRUE(palette);
    // The palette holds five colours: 5 wraps to 0, 7 to 2 and -1 to 4. The plain % of C++ would
    // leave -1 negative.
    EXPECT_EQ((*palette)[Index(5)], (*palette)[Index(0)]);
    EXPECT_EQ((*palette)[Index(7)], b);
    EXPECT_EQ((*palette)[Index(-1)], (*palette)[Index(4)]);
    EXPECT_FALSE(ThemeHighlighting::fromBaseColors({})->operator[](Index(0)).isValid());
}

TEST(ThemeHighlightingTest, ColourWithoutRgbFormGivesNoPalette) {
    EXPECT_FALSE(ThemeHighlighting::fromBaseColors({QColor(0, 0, 0), QColor()}));
}

TEST(ThemeHighlightingTest, PredefinedIndexesAreChangeable) {
    EXPECT_EQ(Index::folder.rawIndex, 0);
    EXPECT_EQ(Index::symlink.rawIndex, 1);
    EXPECT_EQ(Index::executable.rawIndex, 2);
    EXPECT_EQ(Index::package.rawIndex, 3);
    EXPECT_EQ(Index::index(9).rawIndex, 9);

    const auto palette = ThemeHighlighting::fromBaseColors({QColor(1, 0, 0), QColor(0, 0, 200)});
    const QColor before = (*palette)[Index::folder];
    Index::folder.rawIndex = 1;
    EXPECT_NE((*palette)[Index::folder], before);
    // The predefined indexes are shared by the whole process, so the old value must come back for
    // other tests. EXPECT_NE does not leave the test on failure, so this line still runs.
    Index::folder.rawIndex = 0;
}

} // namespace
} // namespace tovra
