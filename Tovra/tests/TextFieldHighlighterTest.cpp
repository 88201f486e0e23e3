/*
 * Steps TextFieldHighlighter flashes through time with advance() and reads the field's palette
 * after each tick. A flash is registered per field and moves a state from 0 to 1: the colour goes
 * from start to end by 0.35, stays there until about 0.65 and returns to start at 1. The tests
 * cover the frame sequence, a second request during a flash, the colour blending and a field
 * destroyed half-way, and they use reference counts to see who still holds a flash.
 */
#include "Tovra/Panes/TextFieldHighlighter.h"

#include "Tovra/tests/ChromeTestSupport.h"

#include <QLineEdit>

namespace tovra {
namespace {

using test::ChromeTest;
using namespace std::chrono_literals;

const QColor start(0, 0, 255);
const QColor end(255, 0, 0);

// Base is the palette role that a line edit fills its background with.
QColor background(const QWidget& field) {
    return field.palette().color(QPalette::Base);
}

TEST_F(ChromeTest, HighlighterPaintsTwentyOneFramesEndingOnTheStartColour) {
    QLineEdit field;
    const QColor before = background(field);
    TextFieldHighlighter::flash(&field, start, end);
    // Only the registry and the scheduled frame hold a flash.
    const std::weak_ptr<TextFieldHighlighter> flashing = TextFieldHighlighter::registered(&field);
    EXPECT_EQ(background(field), before); // nothing before the first tick

    // A tick that leaves the highlighter registered painted a frame; the one after the last frame ends it.
    std::vector<QColor> frames;
    // The limit of 40 ends the loop if the flash never unregisters; 21 frames and the closing tick
    // need 22.
    for (int tick = 0; tick < 40 && TextFieldHighlighter::registered(&field); ++tick) {
        advance(20ms);
        if (TextFieldHighlighter::registered(&field))
            frames.push_back(background(field));
    }
    // Each frame moves the state by 0.05, so 0 to 1 inclusive makes 21 frames, and frame 7 is at 7
    // * 0.05 = 0.35.
    ASSERT_EQ(frames.size(), 21u);
    EXPECT_EQ(frames.front(), start);
    EXPECT_EQ(frames[7], end);  // 0.35
    EXPECT_EQ(frames[12], end); // 0.6
    EXPECT_NE(frames[14], end); // 0.7 on the way back
    EXPECT_EQ(frames.back(), start);
    EXPECT_FALSE(TextFieldHighlighter::registered(&field));
    EXPECT_TRUE(flashing.expired()) << "a frame is still scheduled";
}

// A flash on its way back is mirrored, from 0.8 to 1 - 0.8 = 0.2. Both states have the same
// colour, as 0.2 / 0.35 is the blend on either side, so the field does not jump. A flash still on
// its way to the end colour is left alone.
TEST_F(ChromeTest, HighlighterSecondRequestTurnsTheRunningFlashBack) {
    QLineEdit field;
    TextFieldHighlighter::flash(&field, start, end);
    const auto running = TextFieldHighlighter::registered(&field);
    ASSERT_TRUE(running);
    for (int i = 0; i < 16; ++i)
        advance(20ms);
    EXPECT_NEAR(running->state(), 0.8, 1e-9);

    // No second highlighter is made for a field that already has one; the call acts on the running
    // one.
    EXPECT_FALSE(TextFieldHighlighter::make(&field, start, end));
    EXPECT_NEAR(running->state(), 0.2, 1e-9);
    TextFieldHighlighter::flash(&field, start, end); // 0.2: unchanged
    EXPECT_NEAR(running->state(), 0.2, 1e-9);
    for (int i = 0; i < 2; ++i)
        advance(20ms);
    running->setState(0.3);
    TextFieldHighlighter::flash(&field, start, end);
    EXPECT_NEAR(running->state(), 0.3, 1e-9);
    EXPECT_EQ(TextFieldHighlighter::registry().size(), 1u);
    EXPECT_EQ(running.use_count(), 3) << "held here, by the registry and by one scheduled frame";

    // Another field flashes on its own.
    QLineEdit other;
    TextFieldHighlighter::flash(&other, start, end);
    EXPECT_EQ(TextFieldHighlighter::registry().size(), 2u);
    // The pointer returned by registered() is the third owner here, next to the registry and the
    // scheduled frame.
    EXPECT_EQ(TextFieldHighlighter::registered(&other).use_count(), 3);
    advance(20ms);
    EXPECT_EQ(background(other), start);
    for (int i = 0; i < 40; ++i)
        advance(20ms);
    EXPECT_TRUE(TextFieldHighlighter::registry().empty());
}

TEST_F(ChromeTest, HighlighterColoursAndAFieldDestroyedWhileFlashing) {
    QLineEdit probe;
    // The end colour has an alpha of 10, yet the colours that come out must be opaque.
    const auto highlighter = TextFieldHighlighter::make(&probe, QColor(0, 0, 0), QColor(200, 100, 50, 10));
    ASSERT_TRUE(highlighter);
    const struct {
        double state;
        QColor expected;
    } cases[] = {
        {0.0, QColor(0, 0, 0)},      {0.175, QColor(100, 50, 25)},   {0.35, QColor(200, 100, 50)},
        {0.5, QColor(200, 100, 50)}, {0.6499, QColor(200, 100, 50)}, {0.825, QColor(100, 50, 25)},
        {1.0, QColor(0, 0, 0)},
    };
    for (const auto& c : cases) {
        const QColor color = highlighter->colorAt(c.state);
        // One step of tolerance for rounding. Half-way, 0.175 / 0.35 = 0.5 gives (100, 50, 25).
        EXPECT_NEAR(color.red(), c.expected.red(), 1) << c.state;
        EXPECT_NEAR(color.green(), c.expected.green(), 1) << c.state;
        EXPECT_NEAR(color.blue(), c.expected.blue(), 1) << c.state;
        EXPECT_EQ(color.alpha(), 255) << c.state;
    }
    EXPECT_EQ(highlighter->colorAt(0.35), QColor(200, 100, 50)); // exactly the end colour

    auto field = std::make_unique<QLineEdit>();
    TextFieldHighlighter::flash(field.get(), start, end);
    const std::weak_ptr<TextFieldHighlighter> flashing = TextFieldHighlighter::registered(field.get());
    advance(20ms);
    // Destroyed with a frame still due. The next tick has to drop the registry entry and schedule
    // nothing further.
    field.reset();
    advance(20ms);
    EXPECT_TRUE(TextFieldHighlighter::registry().empty());
    EXPECT_TRUE(flashing.expired()) << "a frame is still scheduled";
}

} // namespace
} // namespace tovra
