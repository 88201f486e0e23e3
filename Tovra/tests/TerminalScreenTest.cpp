/*
 * Feeds bytes to a terminal screen and reads back its cells, line text, cursor, scrollback, damage
 * and output. Many tests compare with values written out by hand; two send the same bytes and
 * resizes to a second terminal, libvterm's own screen layer with a simple scrollback, and compare
 * both cell by cell. Rows count from 0 at the top of the screen, and negative rows reach into the
 * scrollback, with -1 its newest line. The tests share no screen, so they can run in any order,
 * but within a comparison both terminals must get the same calls in the same sequence.
 */
#include "Tovra/Terminal/TerminalScreen.h"

#include <gtest/gtest.h>
#include <malloc.h>
#include <random>
#include <string>
#include <vector>
#include <vterm.h>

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
    // SGR 30 to 37 and 40 to 47 select colours 0 to 7, so 31 gives 1 and 42 gives 2; 90 to 97
    // select 8 to 15, so 97 gives 15. An empty TerminalColor stands for the default colour.
    const Case cases[] = {
        {"16 colours", "\x1b[31;42mX", TerminalColor::indexed(1), TerminalColor::indexed(2)},
        {"bright", "\x1b[97mX", TerminalColor::indexed(15), {}},
        {"256 colours", "\x1b[38;5;208mX", TerminalColor::indexed(208), {}},
        {"true colour", "\x1b[38;2;1;2;3;48;2;250;251;252mX", TerminalColor::rgb(1, 2, 3),
         TerminalColor::rgb(250, 251, 252)},
        {"reset", "\x1b[31m\x1b[0mX", {}, {}},
    };
    for (const auto& c : cases) {
        // A new screen for each case keeps the pen of one case from colouring the next.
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
    // The literal is split before the e because a hex escape takes in every hex digit that
    // follows: \xad and e in one piece would be read as one escape.
    screen.write("\x1b[1;4;7mB\x1b[0m\xe4\xb8\xad" // bold underlined inverse B, then U+4E2D (wide)
                 "e\xcc\x81!");                    // e + combining acute, then !
    const TerminalCell bold = screen.cell(0, 0);
    EXPECT_TRUE(bold.pen.bold);
    EXPECT_EQ(bold.pen.underline, 1);
    EXPECT_TRUE(bold.pen.reverse);

    EXPECT_EQ(screen.cell(0, 1).text(), U"\u4e2d");
    EXPECT_EQ(screen.cell(0, 1).width, 2);
    // Width 0 marks the right half of the wide character, which takes up a column of its own; the
    // next character is therefore in column 3.
    EXPECT_EQ(screen.cell(0, 2).width, 0);
    EXPECT_EQ(screen.cell(0, 3).text(), U"e\u0301");
    EXPECT_EQ(screen.cell(0, 4).text(), U"!");
    EXPECT_EQ(screen.lineText(0), "B\xe4\xb8\xad"
                                  "e\xcc\x81!");
    // B takes one column, the wide character two, e and ! one each, and the combining mark none: 1
    // + 2 + 1 + 1 = 5.
    EXPECT_EQ(screen.cursor().position, (TerminalPosition{0, 5}));
}

TEST(TerminalScreenTest, LinesScrolledOffTheTopGoToTheScrollbackAndComeBackWhenTheScreenGrows) {
    TerminalScreen screen(24, 80);
    screen.write(numberedLines(1, 30));
    // 30 lines on 24 rows leave 6 for the scrollback. Its oldest line is at row -6 and its newest
    // at -1, directly above row 0.
    ASSERT_EQ(screen.scrollbackSize(), 6);
    EXPECT_EQ(screen.lineText(-6), "line 1");
    EXPECT_EQ(screen.lineText(-1), "line 6");
    EXPECT_EQ(screen.lineText(0), "line 7");
    EXPECT_EQ(screen.pushedLines(), 6u);

    // The six new rows are filled from the scrollback at the top, which empties it, instead of
    // being added blank at the bottom.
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
    // The same output put six lines into the scrollback on the primary screen; here the lines that
    // scroll off are discarded.
    screen.write(numberedLines(1, 30));
    EXPECT_EQ(screen.scrollbackSize(), 0);
    screen.write("\x1b[?1049l");
    EXPECT_FALSE(screen.altScreen());
    // The space written after the $ is missing here because lineText leaves out blanks at the end
    // of a line.
    EXPECT_EQ(screen.lineText(0), "prompt$");
}

TEST(TerminalScreenTest, AScrolledLineComesBackCellForCell) {
    TerminalScreen screen(2, 20);
    // The row mixes what a stored line has to keep: an indexed colour with bold, an RGB background
    // under a wide character, a combining mark, and a gap. The e is in column 5, the cursor then
    // moves from 6 to 15, and z lands there, so columns 6 to 14 are never written.
    const std::string styled = "\x1b[38;5;208;1mab\x1b[0m \x1b[48;2;9;8;7m\xe4\xb8\xad\x1b[0m"
                               "e\xcc\x81\x1b[9Cz";
    screen.write(styled);
    const auto before = screen.line(0);
    // On two rows the first line end moves the cursor to row 1, and the second scrolls the styled
    // line out.
    screen.write("\r\n\r\n");
    ASSERT_EQ(screen.scrollbackSize(), 1);
    screen.resize(3, 20);
    ASSERT_EQ(screen.scrollbackSize(), 0);
    const auto after = screen.line(0);
    // Must hold before the loop, which indexes both lines by the size of one.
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
    // Read directly from the scrollback, without a resize that would bring the line back to the
    // screen first.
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

// Enough lines for several of the scrollback's blocks: dropped at the limit, taken back by a growing screen
// and written anew, each line stays where it belongs.
TEST(TerminalScreenTest, ThousandsOfLinesLeaveAndComeBackInOrder) {
    // Length and letter change with different periods, 23 and 26, so a line stored with a
    // neighbour's text or length shows up. The longest text here is 72 characters, 10 for the
    // number part and 62 of padding, so none wraps at 80 columns.
    const auto text = [](int i) {
        return "line " + std::to_string(i) + " " +
               std::string(static_cast<std::size_t>(40 + i % 23), 'a' + i % 26);
    };
    TerminalScreen screen(2, 80, 3000);
    // Each line ends with a line end, unlike in numberedLines, so the cursor waits on an empty row
    // below the last text.
    const auto write = [&](int from, int to) {
        std::string bytes;
        for (int i = from; i <= to; ++i)
            bytes += text(i) + "\r\n";
        screen.write(bytes);
    };
    // The scrollback holds lines first to last, and the screen the lines after them from its top.
    const auto expectLines = [&](int first, int last, const char* when) {
        // ASSERT inside a lambda returns from the lambda, not from the test, so later steps still
        // run after a failure; the text in when tells which step it was.
        ASSERT_EQ(screen.scrollbackSize(), last - first + 1) << when;
        for (int i = first; i <= last; ++i)
            ASSERT_EQ(screen.lineText(i - last - 1), text(i)) << when;
        ASSERT_EQ(screen.lineText(0), text(last + 1)) << when;
    };
    write(1, 5000);
    expectLines(2000, 4999, "at the limit");
    screen.resize(1502, 80);
    expectLines(2000, 3499, "after the screen grew");
    ASSERT_EQ(screen.lineText(1500), text(5000));
    write(5001, 6000);
    expectLines(2000, 4499, "written after");
    write(6001, 7000);
    expectLines(2500, 5499, "at the limit again");
}

TEST(TerminalScreenTest, TenThousandFullLinesTakeUnderFourMebibytes) {
    // The bytes in allocated blocks, as glibc counts them for the whole process.
    const auto heapInUse = [] { return mallinfo2().uordblks; };
    std::string line(80, 'x');
    for (std::size_t i = 0; i < line.size(); i += 7)
        line[i] = static_cast<char>('a' + i % 26);
    std::string bytes;
    // 23 line ends move the cursor down and the remaining 10001 scroll, so one line more leaves
    // the screen than the 10000 expected below: the default limit is reached too.
    for (int i = 0; i < 10024; ++i)
        bytes += line + "\r\n";

    // Taken after the input is built, so that its size does not count as the screen's.
    const std::size_t heapBefore = heapInUse();
    TerminalScreen screen(24, 80);
    screen.write(bytes);
    const std::size_t heapAfter = heapInUse();
    ASSERT_EQ(screen.scrollbackSize(), 10000);
    EXPECT_EQ(screen.lineText(-1), line);
    // 4 MiB over 10000 lines is about 419 bytes a line, or little more than 5 bytes for each of
    // the 80 cells: cells have to be stored more compactly than as TerminalCell.
    EXPECT_LT(screen.scrollback().memoryUsage(), 4u << 20);
    if (heapAfter > 0) { // zero under a sanitizer's allocator
        EXPECT_LT(heapAfter - heapBefore, 4u << 20);
    }
}

// libvterm's own screen layer, with a plain scrollback: what TerminalScreen must show for the same output.
class ReferenceScreen {
public:
    ReferenceScreen(int rows, int columns) : m_vterm(vterm_new(rows, columns)) {
        vterm_set_utf8(m_vterm, 1);
        m_screen = vterm_obtain_screen(m_vterm);
        // libvterm keeps the pointer and does not copy the table, so the table has to outlive the
        // constructor. The entries go by position, with the two scrollback callbacks in the
        // seventh and eighth place.
        static constexpr VTermScreenCallbacks callbacks{nullptr, nullptr, nullptr,  nullptr,
                                                        nullptr, nullptr, pushLine, popLine};
        vterm_screen_set_callbacks(m_screen, &callbacks, this);
        // Without this libvterm has no second buffer, and switching to the alternate screen would
        // not set the primary one aside.
        vterm_screen_enable_altscreen(m_screen, 1);
        // The hard reset sets up the state and clears the cells, and has to come before the first
        // input.
        vterm_screen_reset(m_screen, 1);
    }
    // This also frees the screen and state layers, which belong to the VTerm.
    ~ReferenceScreen() { vterm_free(m_vterm); }
    // A copy would free the same VTerm twice, and the callbacks hold this object's address as
    // their user pointer.
    ReferenceScreen(const ReferenceScreen&) = delete;
    ReferenceScreen& operator=(const ReferenceScreen&) = delete;

    void write(std::string_view bytes) { vterm_input_write(m_vterm, bytes.data(), bytes.size()); }
    void resize(int rows, int columns) { vterm_set_size(m_vterm, rows, columns); }
    TerminalCell cell(int row, int column) const {
        VTermScreenCell c;
        vterm_screen_get_cell(m_screen, {row, column}, &c);
        return toCell(c);
    }
    TerminalPosition cursor() const {
        VTermPos pos;
        vterm_state_get_cursorpos(vterm_obtain_state(m_vterm), &pos);
        return {pos.row, pos.col};
    }
    const std::vector<std::vector<TerminalCell>>& scrollback() const { return m_scrollback; }
    // Looks at characters, not colours: a row erased with a coloured background still counts as
    // blank. The right half of a wide character has no characters of its own, so its width of 0 is
    // tested as well.
    bool isBlank(int row) const {
        int rows, columns;
        vterm_get_size(m_vterm, &rows, &columns);
        for (int c = 0; c < columns; ++c)
            if (const TerminalCell t = cell(row, c); t.charCount != 0 || t.width == 0)
                return false;
        return true;
    }

private:
    static TerminalColor toColor(const VTermColor& c) {
        // The default flags are tested first because a default colour also carries a concrete
        // value, which would otherwise be returned as if a program had chosen it.
        if (VTERM_COLOR_IS_DEFAULT_FG(&c) || VTERM_COLOR_IS_DEFAULT_BG(&c))
            return {};
        if (VTERM_COLOR_IS_INDEXED(&c))
            return TerminalColor::indexed(c.indexed.idx);
        return TerminalColor::rgb(c.rgb.red, c.rgb.green, c.rgb.blue);
    }
    static TerminalCell toCell(const VTermScreenCell& c) {
        TerminalCell cell;
        // libvterm marks the right half of a wide character with -1 in place of a character; here
        // that becomes width 0 with no characters.
        if (c.chars[0] == static_cast<uint32_t>(-1)) {
            cell.width = 0;
        } else {
            cell.width = static_cast<std::uint8_t>(c.width);
            // The list ends at the first 0 or when the cell is full, whichever comes first.
            while (cell.charCount < TerminalCell::maxChars && c.chars[cell.charCount] != 0) {
                cell.chars[cell.charCount] = c.chars[cell.charCount];
                ++cell.charCount;
            }
        }
        cell.pen = {toColor(c.fg),       toColor(c.bg),
                    c.attrs.bold != 0,   c.attrs.italic != 0,
                    c.attrs.blink != 0,  c.attrs.reverse != 0,
                    c.attrs.strike != 0, static_cast<std::uint8_t>(c.attrs.underline)};
        return cell;
    }
    static int pushLine(int columns, const VTermScreenCell* cells, void* user) {
        std::vector<TerminalCell> line;
        for (int i = 0; i < columns; ++i) {
            line.push_back(toCell(cells[i]));
            // The test for i == 0 comes first because the line then has one entry, and size() - 2
            // would wrap around.
            if (line.back().width == 0 && (i == 0 || line[line.size() - 2].width != 2))
                line.back() = TerminalCell{}; // a right half without its left one: kept as an empty cell
        }
        // Cuts unwritten cells at the end, so "ab" on 20 columns is stored as two cells. A blank
        // with a coloured background has a pen of its own and stops the cut. sameScreen compares
        // line lengths, so this rule has to match what TerminalScreen::line returns.
        while (!line.empty() && line.back().charCount == 0 && line.back().width == 1 &&
               line.back().pen == TerminalPen{})
            line.pop_back();
        static_cast<ReferenceScreen*>(user)->m_scrollback.push_back(std::move(line));
        return 1;
    }
    static int popLine(int columns, VTermScreenCell* cells, void* user) {
        auto& self = *static_cast<ReferenceScreen*>(user);
        // Returning 0 tells libvterm that there is no line left to take back.
        if (self.m_scrollback.empty())
            return 0;
        const auto line = std::move(self.m_scrollback.back());
        self.m_scrollback.pop_back();
        VTermColor fg, bg;
        vterm_state_get_default_colors(vterm_obtain_state(self.m_vterm), &fg, &bg);
        // Fills the whole row whatever the stored length: cells past its end become default
        // blanks, and a line longer than the row is cut off.
        for (int i = 0; i < columns; ++i) {
            VTermScreenCell& c = cells[i];
            c = VTermScreenCell{};
            c.width = 1;
            c.fg = fg;
            c.bg = bg;
            if (static_cast<std::size_t>(i) >= line.size())
                continue;
            const TerminalCell& t = line[static_cast<std::size_t>(i)];
            if (t.width == 0)
                c.chars[0] = static_cast<uint32_t>(-1);
            else // libvterm would write the right half of a wide character at the end beyond the row
                c.width = static_cast<char>(i + 1 < columns ? t.width : 1);
            // The characters after these stay 0 from the clearing above, which ends the list for
            // libvterm.
            for (int k = 0; k < t.charCount; ++k)
                c.chars[k] = t.chars[static_cast<std::size_t>(k)];
            // Starting from the fallback keeps its default flag, so a cell without a colour of its
            // own is read back by toColor as default and not as a fixed colour.
            const auto color = [](const TerminalColor& from, const VTermColor& fallback) {
                VTermColor v = fallback;
                if (from.kind == TerminalColor::Kind::Indexed)
                    vterm_color_indexed(&v, from.index);
                else if (from.kind == TerminalColor::Kind::Rgb)
                    vterm_color_rgb(&v, from.red, from.green, from.blue);
                return v;
            };
            c.fg = color(t.pen.foreground, fg);
            c.bg = color(t.pen.background, bg);
            c.attrs.bold = t.pen.bold;
            c.attrs.italic = t.pen.italic;
            c.attrs.blink = t.pen.blink;
            c.attrs.reverse = t.pen.reverse;
            c.attrs.strike = t.pen.strike;
            c.attrs.underline = t.pen.underline;
        }
        return 1;
    }

    VTerm* m_vterm;
    VTermScreen* m_screen;
    // Oldest line first and without a limit: pushLine adds at the back and popLine takes from
    // there.
    std::vector<std::vector<TerminalCell>> m_scrollback;
};

// Same characters, width and pen; the right half of a wide character carries the pen of its left half here,
// which libvterm leaves as it was.
::testing::AssertionResult sameCell(const TerminalCell& ours, const TerminalCell& reference) {
    if (ours.text() != reference.text() || ours.width != reference.width ||
        (ours.width != 0 && !(ours.pen == reference.pen)))
        return ::testing::AssertionFailure()
               << "ours " << ours.text().size() << " chars, first U+" << std::hex
               << static_cast<unsigned>(ours.chars[0]) << ", width " << int(ours.width) << "; reference "
               << reference.text().size() << " chars, first U+" << static_cast<unsigned>(reference.chars[0])
               << ", width " << int(reference.width) << (ours.pen == reference.pen ? "" : "; pens differ");
    return ::testing::AssertionSuccess();
}

// The same cursor, cells and scrollback lines.
::testing::AssertionResult sameScreen(const TerminalScreen& screen, const ReferenceScreen& reference) {
    if (const TerminalPosition ours = screen.cursor().position, expected = reference.cursor();
        ours != expected)
        return ::testing::AssertionFailure() << "cursor at " << ours.row << "," << ours.column
                                             << ", expected " << expected.row << "," << expected.column;
    for (int r = 0; r < screen.rows(); ++r)
        for (int c = 0; c < screen.columns(); ++c)
            if (auto same = sameCell(screen.cell(r, c), reference.cell(r, c)); !same)
                return same << ", row " << r << " column " << c;
    const auto& lines = reference.scrollback();
    // Checked before the loop, which uses the number of reference lines to work out rows in the
    // other scrollback.
    if (screen.scrollbackSize() != static_cast<int>(lines.size()))
        return ::testing::AssertionFailure()
               << "scrollback of " << screen.scrollbackSize() << " lines, " << lines.size() << " expected";
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Index 0 is the oldest line: of three lines, indexes 0, 1 and 2 are rows -3, -2 and -1.
        // Both casts are needed, as the difference would otherwise be unsigned.
        const auto ours = screen.line(static_cast<int>(i) - static_cast<int>(lines.size()));
        if (ours.size() != lines[i].size())
            return ::testing::AssertionFailure() << "scrollback line " << i << " of " << ours.size()
                                                 << " cells, " << lines[i].size() << " expected";
        for (std::size_t c = 0; c < ours.size(); ++c)
            if (auto same = sameCell(ours[c], lines[i][c]); !same)
                return same << ", scrollback line " << i << " column " << c;
    }
    return ::testing::AssertionSuccess();
}

// Random output built from the sequences programs use: text (wide, combining), line ends, colours and
// attributes, cursor moves, erasing, inserting and deleting, scroll regions and margins, the alternate
// screen, protected cells; now and then the screen is resized. (Not double-width lines: after a resize
// libvterm's own screen writes them outside its cells.)
TEST(TerminalScreenTest, ShowsWhatLibvtermsOwnScreenShows) {
    // The plain line end is listed three times to be drawn more often, so that lines do scroll.
    // Many pieces leave something behind, such as a pen, a scroll region or insert mode, which
    // acts on the pieces after them. The run of 85 letters is longer than the widest size, 80, and
    // so wraps at each size while wrapping is on.
    const std::vector<std::string> pieces = {
        "abc",
        "hello world ",
        "x",
        "\xe4\xb8\xad",
        "\xe6\x96\x87\xe5\xad\x97",
        "\xe4\xb8\xad\b\bx", // a wide character's left half overwritten
        "e\xcc\x81",
        "\xcc\x88",
        "\r\n",
        "\r\n",
        "\r\n",
        "\n",
        "\r",
        "\b",
        "\t",
        "\x1b[31m",
        "\x1b[42;1m",
        "\x1b[38;5;208m",
        "\x1b[48;2;1;2;3m",
        "\x1b[4;7;9;3;5m",
        "\x1b[0m",
        "\x1b[H",
        "\x1b[5;10H",
        "\x1b[3A",
        "\x1b[2B",
        "\x1b[7C",
        "\x1b[4D",
        "\x1b[J",
        "\x1b[1J",
        "\x1b[2J",
        "\x1b[K",
        "\x1b[1K",
        "\x1b[2K",
        "\x1b[3X",
        "\x1b[2L",
        "\x1b[3M",
        "\x1b[2@",
        "\x1b[3P",
        "\x1b[2S",
        "\x1b[3T",
        "\x1b[40S",
        "\x1bM",
        "\x1b"
        "D",
        "\x1b"
        "E",
        "\x1b[3;8r",
        "\x1b[1;5r",
        "\x1b[r",
        "\x1b[?69h\x1b[5;20s",
        "\x1b[s",
        "\x1b[?69l",
        "\x1b"
        "7",
        "\x1b"
        "8",
        "\x1b[?1049h",
        "\x1b[?1049l",
        "\x1b[?47h",
        "\x1b[?47l",
        "\x1b[1\"q",
        "\x1b[0\"q",
        "\x1b[?2J",
        "\x1b[?2K",
        "\x1b#8",
        "\x1b[?7l",
        "\x1b[?7h",
        "\x1b[?6h",
        "\x1b[?6l",
        "\x1b[4h",
        "\x1b[4l",
        "\x1b"
        "c",
        std::string(30, 'w'),
        std::string(85, 'L') + "\r\n",
    };
    const int sizes[][2] = {{6, 20}, {10, 30}, {4, 12}, {24, 80}, {8, 9}};
    for (unsigned seed = 1; seed <= 300; ++seed) {
        // The standard fixes the numbers mt19937 gives for a seed, and plain % is used on them, so
        // a failing seed replays the same steps with any standard library.
        std::mt19937 random(seed);
        int rows = 8, columns = 20;
        TerminalScreen screen(rows, columns);
        ReferenceScreen reference(rows, columns);
        std::string trail;
        for (int step = 0; step < 120; ++step) {
            // About one step in 25, so some five resizes are drawn in 120 steps, of which the
            // conditions below skip a part.
            if (random() % 25 == 0) {
                const auto& size = sizes[random() % std::size(sizes)];
                if (size[0] == rows && size[1] == columns)
                    continue; // the screen ignores a resize to its size
                if (size[0] < rows && screen.altScreen())
                    continue; // libvterm's own screen would restore a saved cursor below its cells
                if (size[0] < rows) {
                    // With lines below the cursor that no longer fit, libvterm's own screen scrolls them up
                    // past the cursor, which ends above the screen (and writes outside its cells there); this
                    // one keeps the cursor on row 0 (tested on its own).
                    const TerminalPosition cursor = reference.cursor();
                    // Finds how many rows must leave at the top once blank rows below the cursor
                    // are given up. Going from 10 rows to 6 with text down to row 7, firstBlank
                    // stops at 8 and 8 - 6 = 2 rows have to go. With the cursor on row 1 the step
                    // is skipped; on row 2 it ends on row 0 and the resize is done.
                    int firstBlank = rows;
                    while (firstBlank > size[0] && firstBlank - 1 != cursor.row &&
                           reference.isBlank(firstBlank - 1))
                        --firstBlank;
                    if (firstBlank - size[0] > cursor.row)
                        continue;
                }
                rows = size[0];
                columns = size[1];
                screen.resize(rows, columns);
                reference.resize(rows, columns);
                // A position saved before would be restored outside libvterm's own screen, which then writes
                // outside its cells: saved anew (this screen keeps the cursor on it, tested on its own).
                screen.write("\0337");
                reference.write("\0337");
                trail += "<resize " + std::to_string(rows) + "x" + std::to_string(columns) + ">";
                continue;
            }
            const std::string& piece = pieces[random() % pieces.size()];
            screen.write(piece);
            reference.write(piece);
            trail += piece;
        }
        std::string shown;
        // Makes the control characters that matter most readable in a failure message; a line feed
        // also keeps its real line break.
        for (const char ch : trail)
            shown += ch == '\x1b' ? std::string("^[")
                     : ch == '\r' ? std::string("^M")
                     : ch == '\n' ? std::string("^J\n")
                                  : std::string(1, ch);
        SCOPED_TRACE("seed " + std::to_string(seed) + "\n" + shown);
        ASSERT_TRUE(sameScreen(screen, reference));
    }
}

// Thousands of colours and of cells with combining marks come and go, on the alternate screen and the
// primary one: every cell keeps its own, on the screen and in the scrollback, and after coming back from it.
TEST(TerminalScreenTest, EachCellKeepsItsPenAndCharactersAmongThousands) {
    TerminalScreen screen(6, 20);
    ReferenceScreen reference(6, 20);
    const auto write = [&](int from, int count) {
        std::string bytes;
        for (int i = from; i < from + count; ++i) {
            // The colour encodes i in its red and green parts, which differ for every i below
            // 65536. The ranges written below do not overlap, so a cell showing another one's pen
            // is noticed.
            bytes += "\x1b[38;2;" + std::to_string(i % 256) + ";" + std::to_string(i / 256 % 256) + ";7m";
            bytes += i % 3 == 0 ? "e\xcc\x81" : i % 3 == 1 ? "\xe4\xb8\xad" : "x";
            if (i % 50 == 0)
                bytes +=
                    "\x1b[48;2;1;2;" + std::to_string(i % 256) + "m\x1b[K\x1b[49m"; // a coloured line end
        }
        screen.write(bytes);
        reference.write(bytes);
    };
    const auto switchScreen = [&](const char* bytes) {
        screen.write(bytes);
        reference.write(bytes);
    };
    // 60 narrow and 30 wide characters take 120 cells, which fills the 6 rows of 20 exactly
    // without scrolling.
    write(0, 90);
    switchScreen("\x1b[?1049h");
    write(1000, 5000);
    ASSERT_TRUE(sameScreen(screen, reference)) << "alternate screen";
    switchScreen("\x1b[?1049l");
    ASSERT_TRUE(sameScreen(screen, reference)) << "primary screen";
    // 3000 characters take about 4000 cells or 200 rows, so most of these lines move on to the
    // scrollback.
    write(6000, 3000);
    ASSERT_TRUE(sameScreen(screen, reference)) << "primary screen, scrolled";
    screen.resize(16, 20);
    reference.resize(16, 20);
    ASSERT_TRUE(sameScreen(screen, reference)) << "lines back from the scrollback";
}

TEST(TerminalScreenTest, AfterTheScreenShrinksTheCursorStaysOnIt) {
    // Output below the cursor, then fewer rows: the lines above go to the scrollback, the cursor stays on
    // row 0, and a double-width line there is shown on that row.
    TerminalScreen screen(8, 20);
    // Leaves text on rows 0 and 4 with the cursor back on row 0. For four rows the blank rows 5 to
    // 7 are given up, and one more has to go: "top", although the cursor was on it.
    screen.write("top\x1b[5;10Hx\x1b[H");
    screen.resize(4, 12);
    EXPECT_EQ(screen.cursor().position, (TerminalPosition{0, 0}));
    screen.write("\x1b#6ab");
    EXPECT_EQ(screen.cursor().position.row, 0);
    EXPECT_EQ(screen.lineText(0), "ab");
    EXPECT_EQ(screen.lineText(-1), "top");

    // A position saved before the screen narrowed comes back within it; erasing and writing there work.
    TerminalScreen narrowed(8, 20);
    // Saves row 4, column 14. With nine columns the last one is 8, so restoring gives {4, 8}.
    narrowed.write("\x1b[5;15H\x1b"
                   "7");
    narrowed.resize(8, 9);
    narrowed.write("\x1b"
                   "8");
    EXPECT_EQ(narrowed.cursor().position, (TerminalPosition{4, 8}));
    // The erase covers everything up to and including the cursor. The wide character needs two
    // columns and column 8 is the last, so it wraps to row 5 with z behind it.
    narrowed.write("\x1b[1J\xe4\xb8\xadz");
    EXPECT_EQ(narrowed.lineText(4), "");
    EXPECT_EQ(narrowed.lineText(5), "\xe4\xb8\xadz"); // from the next line on
}

TEST(TerminalScreenTest, TheCursorIsWhereTheProgramPutItAndHidesWhenAsked) {
    struct Case {
        const char* what;
        const char* bytes;
        TerminalPosition position;
        bool visible;
    };
    // Cursor sequences count from 1 and positions from 0, so 3;7 gives {2, 6}. In the last case x
    // goes to column 78 and y to 79; the wrap waits for the next character, so the cursor stays on
    // 79.
    const Case cases[] = {
        {"after text", "abc", {0, 3}, true},
        {"after a new line", "abc\r\nd", {1, 1}, true},
        {"moved", "\x1b[3;7H", {2, 6}, true},
        {"hidden", "ab\x1b[?25l", {0, 2}, false},
        {"shown again", "\x1b[?25l\x1b[?25h", {0, 0}, true},
        {"restored",
         "\x1b[2;2H\x1b"
         "7\x1b[5;5H\x1b"
         "8",
         {1, 1},
         true},
        {"at the end of a line", "\x1b[1;79Hxy", {0, 79}, true},
    };
    for (const auto& c : cases) {
        TerminalScreen screen(24, 80);
        screen.write(c.bytes);
        EXPECT_EQ(screen.cursor().position, c.position) << c.what;
        EXPECT_EQ(screen.cursor().visible, c.visible) << c.what;
    }
}

TEST(TerminalScreenTest, PasteIsBracketedWhenAskedAndCannotEndTheBracketEarly) {
    TerminalScreen screen(24, 80);
    std::string out;
    screen.onOutput = [&](std::string_view bytes) { out += bytes; };
    // A line feed is sent as a carriage return, the byte the Enter key sends.
    screen.paste("a\nb");
    EXPECT_EQ(out, "a\rb");

    out.clear();
    screen.write("\x1b[?2004h");
    // An end mark inside the pasted text would close the bracket, and the program would take the
    // rest as typed. It is removed, and the CR LF pair becomes one CR.
    screen.paste("x\x1b[201~rm -rf ~\r\n");
    EXPECT_EQ(out, "\x1b[200~xrm -rf ~\r\x1b[201~");
}

TEST(TerminalScreenTest, DamageCoversWhatChangedAndIsTakenOnce) {
    TerminalScreen screen(24, 80);
    // Discards the damage of the new screen, so that what is taken next comes from the write.
    screen.takeDamage();
    screen.write("\x1b[5;1Hhello");
    const TerminalRect damage = screen.takeDamage();
    // The bounds are loose because damage may cover more than the changed row. endRow is
    // exclusive: covering row 4 takes an end of at least 5.
    EXPECT_LE(damage.startRow, 4);
    EXPECT_GE(damage.endRow, 5);
    EXPECT_TRUE(screen.takeDamage().isEmpty());
    screen.clearScreen();
    EXPECT_EQ(screen.lineText(4), "");
    EXPECT_FALSE(screen.takeDamage().isEmpty());
}

} // namespace
} // namespace tovra
