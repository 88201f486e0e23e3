#include "Tovra/Terminal/TerminalScreen.h"

#include <gtest/gtest.h>
#include <malloc.h>
#include <string>

namespace tovra {
namespace {

std::string numberedLines(int from, int to) {
    std::string bytes;
    for (int i = from; i <= to; ++i)
        bytes += "line " + std::to_string(i) + (i < to ? "\r\n" : "");
    return bytes;
}

TEST(TerminalScreenTest, ColoursAsTheProgramAskedForThem) {
    struct Case {
        const char* what;
        const char* bytes;
        TerminalColor foreground, background;
    };
    const Case cases[] = {
        {"16 colours", "\x1b[31;42mX", TerminalColor::indexed(1), TerminalColor::indexed(2)},
        {"bright", "\x1b[97mX", TerminalColor::indexed(15), {}},
        {"256 colours", "\x1b[38;5;208mX", TerminalColor::indexed(208), {}},
        {"true colour", "\x1b[38;2;1;2;3;48;2;250;251;252mX", TerminalColor::rgb(1, 2, 3),
         TerminalColor::rgb(250, 251, 252)},
        {"reset", "\x1b[31m\x1b[0mX", {}, {}},
    };
    for (const auto& c : cases) {
        TerminalScreen screen(24, 80);
        screen.write(c.bytes);
        const TerminalCell cell = screen.cell(0, 0);
        EXPECT_EQ(cell.text(), U"X") << c.what;
        EXPECT_EQ(cell.pen.foreground, c.foreground) << c.what;
        EXPECT_EQ(cell.pen.background, c.background) << c.what;
    }
}

TEST(TerminalScreenTest, AttributesWideAndCombiningCharacters) {
    TerminalScreen screen(24, 80);
    screen.write("\x1b[1;4;7mB\x1b[0m\xe4\xb8\xad" // bold underlined inverse B, then U+4E2D (wide)
                 "e\xcc\x81!");                    // e + combining acute, then !
    const TerminalCell bold = screen.cell(0, 0);
    EXPECT_TRUE(bold.pen.bold);
    EXPECT_EQ(bold.pen.underline, 1);
    EXPECT_TRUE(bold.pen.reverse);

    EXPECT_EQ(screen.cell(0, 1).text(), U"\u4e2d");
    EXPECT_EQ(screen.cell(0, 1).width, 2);
    EXPECT_EQ(screen.cell(0, 2).width, 0);
    EXPECT_EQ(screen.cell(0, 3).text(), U"e\u0301");
    EXPECT_EQ(screen.cell(0, 4).text(), U"!");
    EXPECT_EQ(screen.lineText(0), "B\xe4\xb8\xad"
                                  "e\xcc\x81!");
    EXPECT_EQ(screen.cursor().position, (TerminalPosition{0, 5}));
}

TEST(TerminalScreenTest, LinesScrolledOffTheTopGoToTheScrollbackAndComeBackWhenTheScreenGrows) {
    TerminalScreen screen(24, 80);
    screen.write(numberedLines(1, 30));
    ASSERT_EQ(screen.scrollbackSize(), 6);
    EXPECT_EQ(screen.lineText(-6), "line 1");
    EXPECT_EQ(screen.lineText(-1), "line 6");
    EXPECT_EQ(screen.lineText(0), "line 7");
    EXPECT_EQ(screen.pushedLines(), 6u);

    screen.resize(30, 80);
    EXPECT_EQ(screen.scrollbackSize(), 0);
    EXPECT_EQ(screen.lineText(0), "line 1");
    EXPECT_EQ(screen.lineText(29), "line 30");

    screen.resize(20, 80);
    EXPECT_EQ(screen.scrollbackSize(), 10);
    EXPECT_EQ(screen.lineText(0), "line 11");
}

TEST(TerminalScreenTest, TheAlternateScreenLeavesTheScrollbackAlone) {
    TerminalScreen screen(24, 80);
    screen.write("prompt$ ");
    screen.write("\x1b[?1049h");
    EXPECT_TRUE(screen.altScreen());
    screen.write(numberedLines(1, 30));
    EXPECT_EQ(screen.scrollbackSize(), 0);
    screen.write("\x1b[?1049l");
    EXPECT_FALSE(screen.altScreen());
    EXPECT_EQ(screen.lineText(0), "prompt$");
}

TEST(TerminalScreenTest, AScrolledLineComesBackCellForCell) {
    TerminalScreen screen(2, 20);
    const std::string styled = "\x1b[38;5;208;1mab\x1b[0m \x1b[48;2;9;8;7m\xe4\xb8\xad\x1b[0m"
                               "e\xcc\x81\x1b[9Cz";
    screen.write(styled);
    const auto before = screen.line(0);
    screen.write("\r\n\r\n");
    ASSERT_EQ(screen.scrollbackSize(), 1);
    screen.resize(3, 20);
    ASSERT_EQ(screen.scrollbackSize(), 0);
    const auto after = screen.line(0);
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(after[i].text(), before[i].text()) << i;
        EXPECT_EQ(after[i].width, before[i].width) << i;
        EXPECT_EQ(after[i].pen, before[i].pen) << i;
    }
}

TEST(TerminalScreenTest, ACombiningMarkInTheFirstCellSurvivesTheScrollback) {
    TerminalScreen screen(2, 20);
    screen.write("e\xcc\x81x\r\n\r\n");
    ASSERT_EQ(screen.scrollbackSize(), 1);
    EXPECT_EQ(screen.cell(-1, 0).text(), U"e\u0301");
    EXPECT_EQ(screen.cell(-1, 1).text(), U"x");
}

TEST(TerminalScreenTest, TheScrollbackKeepsItsLimitAndCountsWhatItDropped) {
    TerminalScreen screen(2, 20, 100);
    screen.write(numberedLines(1, 106));
    EXPECT_EQ(screen.scrollbackSize(), 100);
    EXPECT_EQ(screen.lineText(-100), "line 5");
    EXPECT_EQ(screen.lineText(-1), "line 104");
    EXPECT_EQ(screen.scrollback().droppedCount(), 4u);
    screen.clearScrollback();
    EXPECT_EQ(screen.scrollbackSize(), 0);
    EXPECT_EQ(screen.lineText(1), "line 106");
}

TEST(TerminalScreenTest, TenThousandFullLinesTakeUnderFourMebibytes) {
    const auto heapInUse = [] { return mallinfo2().uordblks; };
    std::string line(80, 'x');
    for (std::size_t i = 0; i < line.size(); i += 7)
        line[i] = static_cast<char>('a' + i % 26);
    std::string bytes;
    for (int i = 0; i < 10024; ++i)
        bytes += line + "\r\n";

    const std::size_t heapBefore = heapInUse();
    TerminalScreen screen(24, 80);
    screen.write(bytes);
    const std::size_t heapAfter = heapInUse();
    ASSERT_EQ(screen.scrollbackSize(), 10000);
    EXPECT_EQ(screen.lineText(-1), line);
    EXPECT_LT(screen.scrollback().memoryUsage(), 4u << 20);
    if (heapAfter > 0) { // zero under a sanitizer's allocator
        EXPECT_LT(heapAfter - heapBefore, 4u << 20);
    }
}

TEST(TerminalScreenTest, PasteIsBracketedWhenAskedAndCannotEndTheBracketEarly) {
    TerminalScreen screen(24, 80);
    std::string out;
    screen.onOutput = [&](std::string_view bytes) { out += bytes; };
    screen.paste("a\nb");
    EXPECT_EQ(out, "a\rb");

    out.clear();
    screen.write("\x1b[?2004h");
    screen.paste("x\x1b[201~rm -rf ~\r\n");
    EXPECT_EQ(out, "\x1b[200~xrm -rf ~\r\x1b[201~");
}

TEST(TerminalScreenTest, DamageCoversWhatChangedAndIsTakenOnce) {
    TerminalScreen screen(24, 80);
    screen.takeDamage();
    screen.write("\x1b[5;1Hhello");
    const TerminalRect damage = screen.takeDamage();
    EXPECT_LE(damage.startRow, 4);
    EXPECT_GE(damage.endRow, 5);
    EXPECT_TRUE(screen.takeDamage().isEmpty());
    screen.clearScreen();
    EXPECT_EQ(screen.lineText(4), "");
    EXPECT_FALSE(screen.takeDamage().isEmpty());
}

} // namespace
} // namespace tovra
