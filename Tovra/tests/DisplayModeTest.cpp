/*
 * Checks layout, drawing, colours, names and cursor movement of the table and multi-column display
 * modes. A Fixture owns the fakes, theme and settings; a test changes them, builds a mode through
 * table() or columns(), then asks it for geometry or draws it. Drawing goes either into a
 * transparent image, where single pixels are probed, or into a recording device that lists texts
 * and pixmaps. Settings are copied when the environment is made, so they must be set before the
 * mode is built, while the model, view and theme are read live.
 */
#include "Tovra/Config/ThemeFile.h"
#include "Tovra/ListView/IconCache.h"
#include "Tovra/ListView/MultiColumnDisplayMode.h"
#include "Tovra/ListView/TableColumn.h"
#include "Tovra/ListView/TableColumnText.h"
#include "Tovra/ListView/TableDisplayMode.h"
#include "Tovra/Panes/ColorTag.h"
#include "Tovra/Panes/CoreLazyDataProvider.h"
#include "Tovra/tests/DisplayModeFixtures.h"
#include "Tovra/tests/RecordingPaintDevice.h"
#include "Tovra/tests/WidgetApplication.h"
#include "TovraApi/Plugins/Metrics.h"
#include "TovraApi/Theme/ColorLevels.h"
#include "TovraApi/tests/support/TestFileSystem.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace tovra {
namespace {

using test::FakeListView;
using test::FakePaneState;
using test::RecordingPaintDevice;

// Every colour differs from the others, so one probed pixel or recorded text tells which entry was
// used. Matched text is pure red and the drop frame pure green, which the tests compare with
// directly.
const char* const themeText = R"(files: {
    background: {current: #102030, selected: #405060, currentSelected: #708090},
    text: {normal: #111111, current: #222222, selected: #333333, currentSelected: #444444,
           hidden: #555555, matched: #ff0000,
           highlighting1: #00aa00, highlighting2: #0000aa, highlighting3: #aa0000, highlighting4: #aaaa00},
    dragDropSelection: {color: #00ff00, width: 2}
})";

// Folders have their icon at once ("blue"); the go-up row falls back to the generic one ("green").
class SquareIconCache final : public IconCache {
public:
    std::optional<Icon> loadIcon(const FileInfo& info) override {
        // The name "up" is left out so that a go-up row, itself made from a folder, gets no icon
        // here and has to use the generic one.
        if (info.isPlainFolder() && info.path().name() != "up")
            return Icon::themeName("blue");
        return std::nullopt;
    }
    Icon genericIcon(const FileInfo&) const override { return Icon::themeName("green"); }
};

// Fixed texts keep the expected cells independent of locale and time zone. The date is the same
// for any input; a size shows its bytes, so 1234 gives "1234 B".
class FixedMetrics final : public Metrics {
public:
    std::string formatDate(std::int64_t) const override { return "2026-12-14 10:00"; }
    std::string formatSize(std::int64_t bytes) const override { return std::to_string(bytes) + " B"; }
};

// The application is the first member, so it exists before the fonts and pixmaps made by the later
// ones and is destroyed after them. Modes refer to the pane, the pixmap cache and this object, so
// none may be used once the fixture is gone.
struct Fixture {
    test::WidgetApplication app;
    FakePaneState pane;
    std::shared_ptr<FakeListView> view = std::make_shared<FakeListView>();
    Theme theme = Theme::fromNodra(*nodra::parse(themeText, nodra::Options::config));
    IconPixmapCache pixmaps{test::squareIcons()};
    std::shared_ptr<SquareIconCache> icons = std::make_shared<SquareIconCache>();
    DisplayModeSettings settings = [] {
        DisplayModeSettings s;
        s.font = QFont("DejaVu Sans", 12);
        return s;
    }();
    test::EntryMaker entries;

    // Takes a copy of the settings but hands out the theme through a function, so a new theme
    // reaches existing modes and new settings do not. The metrics are fixed at a line height of 14
    // and a capital height of 10, whatever font is installed, which makes the pixel positions in
    // the tests exact.
    DisplayModeEnvironment environment() {
        DisplayModeEnvironment environment;
        environment.settings = settings;
        environment.fontMetrics = FontMetricsValue{14, 10};
        environment.theme = [this]() -> const Theme& { return theme; };
        environment.icons = icons;
        environment.pixmaps = &pixmaps;
        return environment;
    }
    std::unique_ptr<TableDisplayMode> table() {
        return std::make_unique<TableDisplayMode>(pane, view, environment());
    }
    std::unique_ptr<MultiColumnDisplayMode> columns(int count) {
        return std::make_unique<MultiColumnDisplayMode>(pane, view, count, environment());
    }
    // Gives model and lazy state the same length and drops earlier row states. Recorded requests,
    // the selection, the current row and hasUpRow stay as they were.
    void fill(std::int64_t count) {
        pane.rows->fill(count, entries);
        pane.lazy->resetState(static_cast<std::size_t>(count));
    }
    // Draws the rectangle (the whole viewport when empty) into a transparent image.
    QImage paint(DisplayMode& mode, double ratio = 1, QRectF rect = {}) {
        if (rect.isEmpty())
            rect = QRectF(QPointF(0, 0), view->viewport);
        // The image has device pixels: a 500 × 180 viewport at ratio 2 gives 1000 × 360. With the
        // ratio set on the image, the painter still works in logical coordinates, so a test uses
        // the same positions at every ratio.
        QImage image((view->viewport * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        mode.draw(painter, rect);
        return image;
    }
    // Returns the text runs in drawing order, each with its baseline and colour. The order matters
    // to the callers: table cells come before the name of their row.
    std::vector<RecordingPaintDevice::Text> texts(DisplayMode& mode, QRectF rect = {}) {
        RecordingPaintDevice device(view->viewport.toSize());
        if (rect.isEmpty())
            rect = QRectF(QPointF(0, 0), view->viewport);
        QPainter painter(&device);
        mode.draw(painter, rect);
        // Ending the painter before the lists are read makes sure that drawing is complete and no
        // longer uses the device.
        painter.end();
        return device.texts;
    }
    struct Recording {
        std::vector<RecordingPaintDevice::Text> texts;
        std::vector<QRectF> pixmaps;
    };
    // Row 0 only.
    Recording record(DisplayMode& mode) {
        RecordingPaintDevice device(view->viewport.toSize());
        QPainter painter(&device);
        // A dirty rectangle one pixel high meets row 0 alone, yet that row is drawn whole, with
        // all its texts and icons.
        mode.draw(painter, QRectF(0, 0, view->viewport.width(), 1));
        painter.end();
        return {device.texts, device.pixmaps};
    }
};

QColor pixel(const QImage& image, double x, double y) {
    const double ratio = image.devicePixelRatio();
    return image.pixelColor(static_cast<int>(x * ratio), static_cast<int>(y * ratio));
}

// --- layout
// -------------------------------------------------------------------------------------------------

TEST(DisplayModeLayoutTest, RowMetricsFromTheFontAndIcons) {
    Fixture f;
    auto mode = f.table();
    EXPECT_EQ(mode->itemHeight(), 18); // max(14, 16) × 1.1 + 0.5 = 18.1
    // The capitals are centred in the row: 10 + (18 − 10) × 0.5 = 14.
    EXPECT_EQ(mode->textDrawPosition(), 14);
    EXPECT_FALSE(mode->hasMultipleColumns());

    f.settings.showIcons = false;
    EXPECT_EQ(f.table()->itemHeight(), 16); // 14 × 1.1 + 0.5 = 15.9
    // A padding this negative would make the height negative; it is held at 1, so that dividing by
    // the row height in layout and hit testing stays possible.
    f.settings.verticalPadding = -100;
    auto flat = f.table();
    EXPECT_EQ(flat->itemHeight(), 1);
    f.fill(3);
    EXPECT_EQ(flat->rowsPerColumn(), 3);
    // With rows one pixel high, y = 1.5 lies in row 1.
    EXPECT_EQ(flat->indexAt({10, 1.5}), 1);
    f.paint(*flat);
}

TEST(DisplayModeLayoutTest, RowsPerColumnAndHitTesting) {
    Fixture f;
    f.view->viewport = {300, 180}; // 10 rows of 18
    struct Case {
        const char* what;
        int columns;
        std::int64_t count;
        std::int64_t rows;
        QPointF point;
        std::int64_t index;
    };
    // A column takes the rows that fit, here 10, or more when the items need it: 40 items in 3
    // columns need 14. It never has more rows than there are items, so 5 items give 5. A hit is
    // column × rows + row, held to the last item: x = 210 and row 2 give 2 × 10 + 2 = 22, while
    // row 7 would give 27 and becomes 24. Points beside the list or in an empty one give -1.
    const Case cases[] = {
        {"empty list", 3, 0, 0, {10, 10}, -1},
        {"empty list above", 3, 0, 0, {10, -30}, -1},
        {"third column", 3, 25, 10, {210, 18 * 2 + 1}, 22},
        {"empty lower half of the third column", 3, 25, 10, {210, 18 * 7}, 24},
        {"taller than the viewport", 3, 40, 14, {110, 18 * 13 + 5}, 27},
        {"first column only", 3, 5, 5, {10, 18 * 4 + 1}, 4},
        {"an empty column hits the last item", 3, 5, 5, {150, 1}, 4},
        {"left of the list", 3, 25, 10, {-0.5, 10}, -1},
        {"at the right edge", 3, 25, 10, {300, 10}, -1},
        {"above the list", 3, 25, 10, {10, -5}, 0},
        {"far above the list", 3, 25, 10, {10, -500}, 0},
        {"below the last row", 1, 5, 5, {10, 170}, 4},
        {"one column scrolling", 1, 25, 25, {10, 18 * 20}, 20},
    };
    for (const Case& c : cases) {
        f.fill(c.count);
        // Built anew for each case, since the number of columns is fixed at construction.
        auto mode = f.columns(c.columns);
        EXPECT_EQ(mode->rowsPerColumn(), c.rows) << c.what;
        EXPECT_EQ(mode->contentHeight(), 18.0 * static_cast<double>(c.rows)) << c.what;
        EXPECT_EQ(mode->indexAt(c.point), c.index) << c.what;
    }
}

TEST(DisplayModeLayoutTest, ItemRectangles) {
    Fixture f;
    f.view->viewport = {300, 180};
    f.fill(25);
    auto mode = f.columns(3);
    EXPECT_EQ(mode->itemRect(0), QRectF(0, 0, 100, 18));
    // Ten rows per column put item 13 in column 1, row 3: x = 100 and y = 3 × 18 = 54.
    EXPECT_EQ(mode->itemRect(13), QRectF(100, 54, 100, 18));
    // Item 24 is column 2, row 4: x = 200 and y = 4 × 18 = 72.
    EXPECT_EQ(mode->itemRect(24), QRectF(200, 72, 100, 18));
    // itemRect() and indexAt() must be inverses, or a click would land on another item than the
    // one drawn there.
    for (std::int64_t i = 0; i < 25; ++i)
        EXPECT_EQ(mode->indexAt(mode->itemRect(i).center()), i);
}

// --- drawing
// ------------------------------------------------------------------------------------------------

TEST(DisplayModeDrawingTest, OnlyRowsMeetingTheDirtyRectangle) {
    Fixture f;
    f.fill(10);
    // Selection gives rows 0 to 3 a background, so a filled pixel shows that a row was drawn and a
    // transparent one that it was not.
    f.pane.rows->selected = {0, 1, 2, 3};
    auto mode = f.table();
    // The bottom edge lies on the boundary between rows 1 and 2: row 2 is not drawn.
    const QImage image = f.paint(*mode, 1, QRectF(0, 0, 500, 36));
    EXPECT_EQ(pixel(image, 250, 20), QColor(0x40, 0x50, 0x60));
    EXPECT_EQ(pixel(image, 250, 40).alpha(), 0);
    // The rectangle spans y = 19 to 54. It cuts into row 1, covers row 2 and ends exactly where
    // row 3 starts, so two names are expected. Row 1 is drawn in full although its first line is
    // outside.
    auto texts = f.texts(*mode, QRectF(0, 19, 500, 35)); // to the top of row 3
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].text, "file1.txt");
    EXPECT_EQ(texts[1].text, "file2.txt");
    EXPECT_EQ(texts[1].baseline, QPointF(24, 36 + 14));
}

TEST(DisplayModeDrawingTest, BackgroundsLeaveTheRowsLastLineAtEveryPixelRatio) {
    for (const double ratio : {1.0, 2.0}) {
        Fixture f;
        f.fill(5);
        f.pane.rows->current = 1;
        // Row 1 is both current and selected and must show the combined colour rather than either
        // of the two single ones.
        f.pane.rows->selected = {1, 2};
        auto mode = f.table();
        const QImage image = f.paint(*mode, ratio);
        EXPECT_EQ(pixel(image, 250, 0).alpha(), 0) << ratio;                   // unselected row
        EXPECT_EQ(pixel(image, 250, 18), QColor(0x70, 0x80, 0x90)) << ratio;   // current, selected
        EXPECT_EQ(pixel(image, 250, 34.5), QColor(0x70, 0x80, 0x90)) << ratio; // its last filled line
        EXPECT_EQ(pixel(image, 250, 35.5).alpha(), 0) << ratio;                // its bottom line
        EXPECT_EQ(pixel(image, 250, 36), QColor(0x40, 0x50, 0x60)) << ratio;   // selected
        EXPECT_EQ(pixel(image, 250, 18 * 4 + 1).alpha(), 0) << ratio;          // unselected
    }
}

TEST(DisplayModeDrawingTest, RowsTwoPixelsHighHaveNoBackground) {
    Fixture f;
    // Icons must be off, because a 16-pixel icon would otherwise set the row height in place of
    // the tiny font.
    f.settings.showIcons = false;
    f.fill(3);
    f.pane.rows->selected = {0, 1, 2};
    f.environment();
    DisplayModeEnvironment environment = f.environment();
    environment.fontMetrics = FontMetricsValue{1, 1}; // 1 × 1.1 + 0.5 rounds to 2
    TableDisplayMode mode(f.pane, f.view, environment);
    ASSERT_EQ(mode.itemHeight(), 2);
    const QImage image = f.paint(mode);
    EXPECT_EQ(pixel(image, 250, 0).alpha(), 0);
    EXPECT_EQ(pixel(image, 250, 3).alpha(), 0);
}

TEST(DisplayModeDrawingTest, TextStartsAfterTheIconColumn) {
    Fixture f;
    f.fill(2);
    auto withIcons = f.texts(*f.table());
    ASSERT_EQ(withIcons.size(), 2u);
    // The name starts after a margin of 4, the icon's 16 and another 4. Without icons only the
    // first margin is left.
    EXPECT_EQ(withIcons[0].baseline, QPointF(24, 14));
    EXPECT_EQ(withIcons[1].baseline, QPointF(24, 18 + 14));

    f.settings.showIcons = false;
    auto plain = f.texts(*f.table());
    ASSERT_EQ(plain.size(), 2u);
    EXPECT_EQ(plain[0].baseline, QPointF(4, 13)); // rows 16 high: 10 + 6 × 0.5
}

TEST(DisplayModeDrawingTest, IconsOfRowsAndTheGoUpRow) {
    Fixture f;
    f.fill(3);
    // From here on raw indexes are one less than rows, so the state of row 2 is stored under 1.
    f.pane.rows->hasUpRow = true;
    f.pane.rows->items[0] = ListModelItem::up(f.entries.folder("up"));
    f.pane.rows->items[1] = ListModelItem::file(f.entries.folder("photos"));
    LazyItemStateImpl own;
    own.loaded = true;
    own.icon = Icon::themeName("red");
    f.pane.lazy->state.setItemState(1, own); // row 2
    auto mode = f.table();
    const QImage image = f.paint(*mode);
    // The generic folder icon in (4, |18 − 16| × 0.5, 16, 16).
    EXPECT_EQ(pixel(image, 4, 1), QColor("green"));
    EXPECT_EQ(pixel(image, 19, 16), QColor("green"));
    EXPECT_EQ(pixel(image, 5, 0).alpha(), 0);
    EXPECT_EQ(pixel(image, 5, 17).alpha(), 0);
    EXPECT_EQ(pixel(image, 3, 5).alpha(), 0);
    EXPECT_EQ(pixel(image, 20, 5).alpha(), 0);
    EXPECT_EQ(pixel(image, 10, 18 + 8), QColor(Qt::blue)); // the icon cache's folder icon
    EXPECT_EQ(pixel(image, 10, 36 + 8), QColor(Qt::red));  // the row's own icon
}

// Icon themes draw a link with its target's icon (a dangling one as a plain file): every link, local or
// not, gets a badge in its icon's lower right quarter, a broken one another; a theme without the emblems
// gets drawn ones.
TEST(DisplayModeDrawingTest, EveryLinkGetsABadgeABrokenOneAnother) {
    test::EntryMaker local{test::TestFileSystem::make({.isLocal = true})};
    const auto link = [](FileInfo info) {
        // The mode bits alone turn the entry into a link; no target is set, so each row's lazy
        // state decides whether the link counts as broken.
        info.mode = S_IFLNK | 0777;
        return ListModelItem::file(std::move(info));
    };
    // The colours of the drawn badges, which no fixture theme sets. Grey marks an ordinary link
    // and red a broken one.
    const QColor linkGrey(0x5e, 0x5c, 0x64), brokenRed(0xc0, 0x1c, 0x28);
    for (const bool themed : {true, false}) {
        SCOPED_TRACE(themed ? "with the theme's emblems" : "without them");
        Fixture f;
        auto environment = test::squareIcons();
        if (!themed)
            environment.themeIcon = [plain = environment.themeIcon](const QString& name) {
                return name.startsWith("emblem-") ? QIcon() : plain(name);
            };
        // A cache of its own, because the fixture's one always offers the link emblem. It is
        // declared before the mode that points to it and so outlives it.
        IconPixmapCache pixmaps(environment);
        f.pane.rows->items = {link(f.entries.file("remote")), link(local.file("local")),
                              link(local.file("dangling")), link(local.file("loaded")),
                              ListModelItem::file(local.file("plain"))};
        f.pane.lazy->resetState(5);
        // One state is changed step by step and stored at each stage. Rows 0, 1 and 4 keep the
        // version that is not loaded; row 2 becomes loaded without a target and row 3 loaded with
        // one. Until a link is loaded it cannot be called broken, so rows 0 and 1 get the ordinary
        // badge.
        LazyItemStateImpl own;
        own.icon = Icon::themeName("red");
        for (std::int64_t raw = 0; raw < 5; ++raw)
            f.pane.lazy->state.setItemState(raw, own);
        // Loaded: the dangling link without a target, the other with one.
        own.loaded = true;
        f.pane.lazy->state.setItemState(2, own);
        own.link = local.file("target");
        f.pane.lazy->state.setItemState(3, own);
        auto displayEnvironment = f.environment();
        displayEnvironment.pixmaps = &pixmaps;
        TableDisplayMode mode(f.pane, f.view, displayEnvironment);
        const QImage image = f.paint(mode);
        // The icon in (4, 1, 16, 16) of each 18-high row, the badge in its quarter (12, 9, 8, 8). The square
        // icons have no "emblem-unreadable": the broken badge is always the drawn one.
        const QColor badge = themed ? QColor(Qt::black) : linkGrey;
        for (int row = 0; row < 5; ++row) {
            SCOPED_TRACE(row);
            const double top = row * 18.0;
            // A pixel in the upper left quarter shows the icon, which the badge must not cover.
            EXPECT_EQ(pixel(image, 6, top + 3), QColor(Qt::red));
            // The top left pixel of the badge's quarter. The plain file in row 4 has no badge, so
            // its icon shows there too.
            EXPECT_EQ(pixel(image, 12, top + 9), row == 4 ? QColor(Qt::red) : row == 2 ? brokenRed : badge);
        }
    }
}

TEST(DisplayModeDrawingTest, DropTargetFrame) {
    Fixture f;
    f.fill(3);
    f.view->dropTarget = 1;
    auto mode = f.table();
    const QImage image = f.paint(*mode);
    const QColor green(0, 0xff, 0);
    // Row 1 spans y = 18 to 36 and the theme asks for a width of 2. The probes hit its top,
    // bottom, left and right edges; the last two check that neither the row above nor the middle
    // of the row is painted.
    EXPECT_EQ(pixel(image, 250, 18), green);
    EXPECT_EQ(pixel(image, 250, 19), green); // 2 thick, inside the row
    EXPECT_EQ(pixel(image, 250, 35), green);
    EXPECT_EQ(pixel(image, 0, 27), green);
    EXPECT_EQ(pixel(image, 499, 27), green);
    EXPECT_NE(pixel(image, 250, 17), green);
    EXPECT_NE(pixel(image, 250, 27), green);
}

TEST(DisplayModeDrawingTest, OneLazyRequestPerPassForRowsNotLoaded) {
    Fixture f;
    f.view->viewport = {300, 90}; // 5 rows
    f.fill(12);
    f.pane.rows->hasUpRow = true;
    f.pane.rows->items[0] = ListModelItem::up(f.entries.folder(".."));
    LazyItemStateImpl loaded;
    loaded.loaded = true;
    f.pane.lazy->state.setItemState(2, loaded); // row 3
    auto mode = f.columns(2);                   // 6 rows per column
    // The rectangle meets rows 1, 2, 7 and 8. The request nevertheless covers the unbroken range
    // from the first to the last of them, including rows 3 to 6, which are not drawn.
    f.paint(*mode, 1, QRectF(0, 18, 300, 36));  // rows 1-2 of each column
    ASSERT_EQ(f.pane.lazy->requests.size(), 1u);
    // Rows 1 to 6 + 2 = 8 in one request, row 3 being loaded: raw indexes 0, 1, 3 … 7.
    EXPECT_EQ(f.pane.lazy->requests[0], (std::vector<std::int64_t>{0, 1, 3, 4, 5, 6, 7}));

    // An empty list must make no request at all, not even an empty one. The old request is still
    // recorded, so the count stays at 1.
    f.fill(0);
    f.paint(*mode);
    EXPECT_EQ(f.pane.lazy->requests.size(), 1u);
}

// --- colours
// ------------------------------------------------------------------------------------------------

TEST(DisplayModeColoursTest, RowColours) {
    Fixture f;
    f.fill(1);
    auto mode = f.table();
    const FileInfo visible = f.entries.file("a");
    const FileInfo hidden = f.entries.file(".a");
    const auto translucent = [](QColor colour, float alpha) {
        colour.setAlphaF(alpha);
        return colour;
    };
    struct Case {
        const char* what;
        bool focused, windowKey, current, selected, isHidden;
        std::optional<QColor> background;
        QColor text, secondary;
    };
    // The current row has its colours only while the list has focus; without focus it looks like a
    // plain row. A window that is not key halves the background's alpha and leaves the text alone.
    // Secondary text has 0.3 less alpha than the main text, so 1 becomes 0.7, except for a hidden
    // file, where both are the same.
    const Case cases[] = {
        {"plain", true, true, false, false, false, std::nullopt, QColor(0x111111),
         translucent(QColor(0x111111), 0.7f)},
        {"focused current", true, true, true, false, false, QColor(0x102030), QColor(0x222222),
         translucent(QColor(0x222222), 0.7f)},
        {"focused current selected", true, true, true, true, false, QColor(0x708090), QColor(0x444444),
         translucent(QColor(0x444444), 0.7f)},
        {"window not key", true, false, true, false, false, translucent(QColor(0x102030), 0.5f),
         QColor(0x222222), translucent(QColor(0x222222), 0.7f)},
        {"current of an unfocused list", false, true, true, false, false, std::nullopt, QColor(0x111111),
         translucent(QColor(0x111111), 0.7f)},
        {"selected", true, true, false, true, false, QColor(0x405060), QColor(0x333333),
         translucent(QColor(0x333333), 0.7f)},
        {"hidden", true, true, false, false, true, std::nullopt, QColor(0x555555), QColor(0x555555)},
    };
    for (const Case& c : cases) {
        f.view->focused = c.focused;
        f.view->windowKey = c.windowKey;
        const AbstractMultiColumnDisplayMode::ItemInfo info{
            0,
            ListModelItem::file(c.isHidden ? hidden : visible),
            LazyItemStateImpl::empty(),
            true,
            c.current,
            c.selected,
            false};
        const auto colours = mode->itemColors(info);
        ASSERT_EQ(colours.background.has_value(), c.background.has_value()) << c.what;
        if (c.background) {
            // Alpha is compared with a tolerance because QColor stores it with limited precision;
            // rgb() leaves it out, so the colour itself can be compared exactly.
            EXPECT_NEAR(colours.background->alphaF(), c.background->alphaF(), 0.01) << c.what;
            EXPECT_EQ(colours.background->rgb(), c.background->rgb()) << c.what;
        }
        EXPECT_EQ(colours.text, c.text) << c.what;
        EXPECT_EQ(colours.secondary.rgb(), c.secondary.rgb()) << c.what;
        EXPECT_NEAR(colours.secondary.alphaF(), c.secondary.alphaF(), 0.01) << c.what;
    }
}

TEST(DisplayModeColoursTest, SecondaryAlphaFloorAndHighlighting) {
    Fixture f;
    // The alpha 0x40 is 64 / 255, about 0.25, low enough for the subtraction to go below zero.
    f.theme = Theme::fromNodra(*nodra::parse("files: {text: {normal: #40111111}}", nodra::Options::config));
    f.fill(1);
    LazyItemStateImpl highlighted;
    highlighted.highlighting = 1;
    const auto info = [&](bool selected) {
        return AbstractMultiColumnDisplayMode::ItemInfo{
            0, ListModelItem::file(f.entries.file("a")), highlighted, true, false, selected, false};
    };
    auto mode = f.table();
    EXPECT_NEAR(mode->itemColors(info(false)).secondary.alphaF(), 0.3, 0.01); // 0.25 − 0.3 is below the floor
    EXPECT_EQ(mode->itemColors(info(false)).text, f.theme.files().textNormal); // highlighting is off

    f.theme = Theme::fromNodra(*nodra::parse(themeText, nodra::Options::config));
    f.settings.colorHighlighting = true;
    // A new mode is needed for the changed setting. The new theme alone would have reached the old
    // one.
    mode = f.table();
    const QColor palette = (*f.theme.highlighting())[ThemeHighlighting::Index(1)];
    const auto plain = mode->itemColors(info(false));
    EXPECT_EQ(plain.text, palette);
    EXPECT_EQ(plain.secondary.rgb(), QColor(0x111111).rgb()); // secondary stays the normal one
    // Selection wins over highlighting: a selected row keeps the selected text colour even though
    // its state asks for a highlight.
    EXPECT_EQ(mode->itemColors(info(true)).text, QColor(0x333333));
}

// --- names
// --------------------------------------------------------------------------------------------------

TEST(DisplayModeNamesTest, Titles) {
    Fixture f;
    f.settings.hideExtensions = true;
    f.settings.folderPrefix = "[";
    f.settings.folderSuffix = "]";
    auto mode = f.table();
    struct Case {
        ListModelItem item;
        QString title;
    };
    // The go-up row shows ".." between the folder marks, whatever its folder is called. Extensions
    // are hidden for files and packages, while the folder photos.2020 keeps its full name. The
    // literal with the byte 0xFF is split in two because the hex escape would otherwise take in
    // the following "ab".
    const Case cases[] = {
        {ListModelItem::up(f.entries.folder("d")), "[..]"},
        {ListModelItem::file(f.entries.file("Archive.zip")), "Archive"},
        {ListModelItem::file(f.entries.package("Tool.app")), "Tool"},
        {ListModelItem::file(f.entries.folder("photos.2020")), "[photos.2020]"},
        {ListModelItem::file(f.entries.file("\xff"
                                            "ab")),
         "\\xFFab"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mode->titleString(c.item).text, c.title) << c.title.toStdString();
}

// A control character is shown as its symbol and marked, so it is drawn dimmed; a name that holds the
// symbol itself has nothing marked.
TEST(DisplayModeNamesTest, SymbolsOfControlCharactersAreMarked) {
    Fixture f;
    f.settings.folderPrefix = "[";
    f.settings.folderSuffix = "]";
    auto mode = f.table();
    struct Case {
        ListModelItem item;
        QString title;
        std::vector<qsizetype> symbols;
    };
    // Positions count UTF-16 units of the finished title, folder marks included: in "[a␉b␍]" the
    // symbols are at 2 and 4. A byte shown as \xFF marks all four of its characters, here 0 to 3.
    const Case cases[] = {
        {ListModelItem::file(f.entries.file("new\nline.txt")), QString::fromUtf8("new\u240Aline.txt"), {3}},
        {ListModelItem::file(f.entries.file("new\u240Aline.txt")),
         QString::fromUtf8("new\u240Aline.txt"),
         {}},
        {ListModelItem::file(f.entries.folder("a\tb\r")), QString::fromUtf8("[a\u2409b\u240D]"), {2, 4}},
        {ListModelItem::file(f.entries.file("plain")), "plain", {}},
        // A byte that is not UTF-8 shows its value, a real U+FFFD itself: the two names differ.
        {ListModelItem::file(f.entries.file("\xff.txt")), "\\xFF.txt", {0, 1, 2, 3}},
        {ListModelItem::file(f.entries.file("\uFFFD.txt")), QString::fromUtf8("\uFFFD.txt"), {}},
        {ListModelItem::file(f.entries.folder("\n\xfe")),
         QString::fromUtf8("[\u240A\\xFE]"),
         {1, 2, 3, 4, 5}},
    };
    for (const Case& c : cases) {
        const auto title = mode->titleString(c.item);
        EXPECT_EQ(title.text, c.title) << c.title.toStdString();
        EXPECT_EQ(title.symbols, c.symbols) << c.title.toStdString();
    }
}

// The symbol of a control character is drawn dimmed, yet reads at 3:1 on its row in every shipped theme
// and row state, on either band of the list: plain, hidden, selected, the cursor and the selected cursor,
// in a key window and in another.
TEST(DisplayModeNamesTest, SymbolsOfControlCharactersReadOnEveryRowOfEveryShippedTheme) {
    Fixture f;
    const auto themes = ThemeFile::load(Path::get(TOVRA_RESOURCE_FOLDER).resolve("Themes"));
    // A wrong folder or a theme that fails to load would otherwise let the loops below pass
    // without checking anything.
    ASSERT_EQ(themes.size(), 3u);
    struct State {
        const char* what;
        bool current, selected, hidden, windowKey;
    };
    const State states[] = {
        {"plain", false, false, false, true},
        {"hidden", false, false, true, true},
        {"selected", false, true, false, true},
        {"cursor", true, false, false, true},
        {"cursor selected", true, true, false, true},
        {"cursor, window not key", true, false, false, false},
        {"cursor selected, window not key", true, true, false, false},
    };
    for (const auto& file : themes) {
        f.theme = Theme::fromNodra(*file.theme());
        const auto& files = f.theme.files();
        for (const State& state : states) {
            const std::string where = file.name() + ", " + state.what;
            // The leading dot makes the file hidden. The line feed splits the name into three
            // runs, so the symbol can be found as a run of its own and the text by "line".
            f.pane.rows->items = {
                ListModelItem::file(f.entries.file(state.hidden ? ".new\nline" : "new\nline"))};
            f.pane.lazy->resetState(1);
            f.pane.rows->current = state.current ? 0 : -1;
            f.pane.rows->selected.clear();
            if (state.selected)
                f.pane.rows->selected.insert(0);
            f.view->windowKey = state.windowKey;
            // Works out the row's background separately from the mode: the cursor takes
            // precedence, with its own colour when also selected, and its alpha is halved when the
            // window is not key. With none of these the list's bands show through.
            std::optional<QColor> background;
            if (state.current) {
                background = state.selected ? files.backgroundCurrentSelected : files.backgroundCurrent;
                if (!state.windowKey)
                    background->setAlphaF(background->alphaF() * 0.5f);
            } else if (state.selected) {
                background = files.backgroundSelected;
            }
            auto mode = f.columns(1);
            // Both stay empty if the run is not drawn, and the assertion then names the theme and
            // state.
            std::optional<QColor> symbol, text;
            for (const auto& run : f.record(*mode).texts) {
                if (run.text == QString("\u240A"))
                    symbol = run.colour;
                else if (run.text.contains("line"))
                    text = run.colour;
            }
            ASSERT_TRUE(symbol && text) << where;
            // Colours may be translucent, so they are laid over what is below before contrast is
            // measured: first the row background over the band, then the text over the result. A
            // row can be on either band, so both are checked.
            for (QColor ground : {files.backgroundNormal, files.backgroundAlternate}) {
                if (background)
                    ground = composited(*background, ground);
                EXPECT_GE(contrastRatio(composited(*symbol, ground), ground), 3.0) << where;
                // Dimming is required only where the normal text reaches 4.5:1. Below that there
                // may be too little room between its contrast and the 3:1 floor for the symbol.
                if (contrastRatio(composited(*text, ground), ground) >= 4.5) {
                    EXPECT_LT(contrastRatio(composited(*symbol, ground), ground),
                              contrastRatio(composited(*text, ground), ground))
                        << where << ": dimmed";
                }
            }
        }
    }
}

TEST(DisplayModeNamesTest, QuickSelectMatchColoursTheMatchedCharacters) {
    Fixture f;
    f.settings.folderPrefix = "[";
    f.settings.folderSuffix = "]";
    f.fill(3);
    f.pane.rows->hasUpRow = true;
    f.pane.rows->items[0] = ListModelItem::up(f.entries.folder("photos"));
    f.pane.rows->items[1] = ListModelItem::file(f.entries.folder("photos"));
    f.pane.rows->items[2] = ListModelItem::file(f.entries.file("phone"));
    f.pane.rows->mutableQuickSelect().setQuery("ph");
    auto mode = f.table();
    // The go-up row never matches, even though the folder behind it is called "photos" and fits
    // the query.
    EXPECT_EQ(mode->titleString(f.pane.rows->items[0]).match, std::nullopt);
    // A range is a start and a length in the shown title. The folder mark moves the start to 1,
    // and "ph" gives the length 2.
    EXPECT_EQ(mode->titleString(f.pane.rows->items[1]).match, (QuickSelectState::MatchRange{1, 2}));
    EXPECT_EQ(mode->titleString(f.pane.rows->items[2]).match, (QuickSelectState::MatchRange{0, 2}));

    std::vector<std::pair<std::string, bool>> runs; // text, drawn in the matched colour
    for (const auto& text : f.texts(*mode))
        runs.emplace_back(text.text.toStdString(), text.colour == QColor(Qt::red));
    // A matched title is drawn in up to three runs, before, within and after the match, and empty
    // ones are left out: "phone" has no run before "ph". The closing folder mark belongs to the
    // last run.
    EXPECT_EQ(
        runs,
        (std::vector<std::pair<std::string, bool>>{
            {"[..]", false}, {"[", false}, {"ph", true}, {"otos]", false}, {"ph", true}, {"one", false}}));
}

// --- table mode
// ---------------------------------------------------------------------------------------------

TEST(TableDisplayModeTest, CursorMovers) {
    Fixture f;
    f.fill(5);
    struct Case {
        bool circular;
        MoveDirection direction;
        std::int64_t from, to;
    };
    // A step past either end gives -1, or the opposite end when scrolling is circular. With no
    // current row, down starts at 0 and circular up at the last row, 4. Left and right lead
    // nowhere in a table.
    const Case cases[] = {
        {false, MoveDirection::up, 3, 2},    {false, MoveDirection::up, 0, -1},
        {true, MoveDirection::up, 0, 4},     {false, MoveDirection::down, 3, 4},
        {false, MoveDirection::down, 4, -1}, {true, MoveDirection::down, 4, 0},
        {false, MoveDirection::down, -1, 0}, {true, MoveDirection::up, -1, 4},
        {false, MoveDirection::left, 3, -1}, {true, MoveDirection::right, 3, -1},
    };
    for (const Case& c : cases) {
        f.settings.circularScroll = c.circular;
        EXPECT_EQ(f.table()->indexMover(c.direction)(c.from), c.to)
            << static_cast<int>(c.direction) << " from " << c.from << (c.circular ? " circular" : "");
    }

    auto mode = f.table();
    const auto down = mode->indexMover(MoveDirection::down);
    f.fill(8);
    // With the five rows present when the mover was made, row 7 would not exist.
    EXPECT_EQ(down(6), 7); // reads the list when applied
    // A mover may outlive its mode and must then answer -1 instead of touching it.
    mode.reset();
    EXPECT_EQ(down(3), -1);
}

// A list with two cell columns and a name far too long for the space left. Its environment() and
// table() hide those of Fixture, which are not virtual: the base table() would call the base
// environment() and so lack the metrics that format the cells.
struct TableCellsFixture : Fixture {
    TableColumnManager manager;
    QString name = QString(60, 'n') + ".txt";

    TableCellsFixture() {
        // The ">" asks for right alignment, and the number after each colon is the column's width
        // in pixels.
        pane.cellColumns = parseTableColumns(">size:80,modified:135", manager);
        FileInfo info = entries.file(name.toStdString(), 1234);
        pane.rows->items.push_back(ListModelItem::file(info));
        pane.rows->items.push_back(ListModelItem::up(entries.folder("d")));
        pane.lazy->resetState(1);
    }
    DisplayModeEnvironment environment() {
        auto environment = Fixture::environment();
        environment.metrics = std::make_shared<FixedMetrics>();
        return environment;
    }
    std::unique_ptr<TableDisplayMode> table() {
        return std::make_unique<TableDisplayMode>(pane, view, environment());
    }
    void setStatusIcons(std::vector<Icon> icons) {
        LazyItemStateImpl state;
        // The icons are stored in a state marked as loaded, as they would be after a finished
        // request.
        state.loaded = true;
        state.icons = std::move(icons);
        pane.lazy->state.setItemState(0, state);
    }
};

// Cells are laid out from the right edge: modified takes 500 − 135 = 365 to 500, size 365 − 80 =
// 285 to 365. Text keeps 4 pixels from the cell's edge, so the date starts at 369 and the size
// ends at 361. The name gets what is left, from 24 to 285 − 4 = 281, and is cut with an ellipsis.
TEST(TableDisplayModeTest, CellsPackedFromTheRightAndTheNameBeforeThem) {
    TableCellsFixture f;
    auto mode = f.table();
    const QFontMetricsF metrics(mode->font());
    auto texts = f.texts(*mode, QRectF(0, 0, 500, 18));
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0].text, "2026-12-14 10:00"); // modified, left-aligned in 365-500
    EXPECT_EQ(texts[0].baseline, QPointF(369, 14));
    EXPECT_EQ(texts[1].text, "1234 B"); // size, right-aligned in 285-365
    // The start of right-aligned text depends on the installed font, so its end is checked
    // instead.
    EXPECT_DOUBLE_EQ(texts[1].baseline.x() + metrics.horizontalAdvance("1234 B"), 361);
    EXPECT_EQ(texts[0].colour.alphaF(), texts[1].colour.alphaF());
    EXPECT_LT(texts[0].colour.alphaF(), 1); // cells in the secondary colour
    EXPECT_EQ(texts[2].baseline, QPointF(24, 14));
    EXPECT_EQ(texts[2].text, metrics.elidedText(f.name, Qt::ElideRight, 281 - 24));
    EXPECT_EQ(texts[2].colour, QColor(0x111111)); // the name in the text colour
    EXPECT_NE(texts[2].text, f.name);

    // The go-up row has empty cells: only its name is drawn.
    texts = f.texts(*mode, QRectF(0, 18, 500, 18));
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, "..");

    f.pane.cellColumns.clear();
    texts = f.texts(*f.table(), QRectF(0, 0, 500, 18));
    ASSERT_EQ(texts.size(), 1u);
    // Without cell columns the name reaches to 4 pixels before the right edge of the list.
    EXPECT_EQ(texts[0].text, metrics.elidedText(f.name, Qt::ElideRight, 500 - 4 - 24));
}

TEST(TableDisplayModeTest, StatusIconsAtTheEndOfTheName) {
    TableCellsFixture f;
    f.setStatusIcons({Icon::themeName("red"), Icon::themeName("green")});
    auto mode = f.table();
    const QFontMetricsF metrics(mode->font());
    const auto device = f.record(*mode);
    // Icons are placed leftwards from the end of the name at 281: the first at 281 − 16 = 265, the
    // next after a gap of 1 at 265 − 1 − 16 = 248. The y of 1 centres 16 pixels in a row of 18.
    EXPECT_EQ(device.pixmaps, (std::vector<QRectF>{{265, 1, 16, 16}, {248, 1, 16, 16}}));
    ASSERT_EQ(device.texts.size(), 3u);
    // Each icon takes 16 pixels and its gap from the name's width, 34 for the two.
    EXPECT_EQ(device.texts[2].text, metrics.elidedText(f.name, Qt::ElideRight, 281 - 24 - 34));

    // A large icon is scaled to the row's height; one that does not fit is left out with those after it.
    f.settings.verticalPadding = 4.4f; // rows 22 high
    f.setStatusIcons({Icon::imagePath("/32x32.png"), Icon::themeName("no-such-colour"),
                      Icon::imagePath("/300x10.png"), Icon::themeName("red")});
    // The 32-pixel image shrinks to 22 × 22 and starts at 281 − 22 = 259. The unknown colour has
    // no pixmap. The image 300 wide does not fit and ends the row of icons, so the red one is
    // missing although it would have had room.
    EXPECT_EQ(f.record(*f.table()).pixmaps, (std::vector<QRectF>{{259, 0, 22, 22}}));
}

TEST(TableDisplayModeTest, ColourTagDotsOfATaggedFileDrawnThroughTheStandardReader) {
    TableCellsFixture f;
    // The program's own reader (the dots are Qt resources), run at once.
    test::ImmediateQueue queue;
    auto reader = IconPixmapCache::standardEnvironment();
    // Both reading and delivery run at once, so the dots are there in the first and only paint.
    reader.background = &queue;
    reader.main = &queue;
    IconPixmapCache pixmaps(std::move(reader));
    auto environment = f.environment();
    environment.pixmaps = &pixmaps;

    auto local = test::TestFileSystem::make({.isLocal = true});
    auto node = test::TestFileNode::file("x");
    const std::string tags = "Red,Work,Blue,Green"; // the last three count; Work is no colour
    node.attributes["user.xdg.tags"] = std::vector<std::uint8_t>(tags.begin(), tags.end());
    local->add("/tagged", node);
    CoreLazyDataProvider provider;
    f.setStatusIcons(provider.images(
        local->file("/tagged").readInfo(FileInfoFields::stat | FileInfoFields::darwinAttributes)));

    TableDisplayMode mode(f.pane, f.view, environment);
    const QImage image = f.paint(mode);
    // Blue at the end of the name (265-281), Green before it (248-264), nothing before those.
    EXPECT_EQ(pixel(image, 273, 9).rgb(), color(ColorTag::blue).rgb());
    EXPECT_EQ(pixel(image, 256, 9).rgb(), color(ColorTag::green).rgb());
    EXPECT_NE(pixel(image, 239, 9).rgb(), color(ColorTag::red).rgb());
}

// The columns need 80 + 135 = 215 pixels and the list has 200. The date still ends at the right
// edge and the size cell starts at 200 − 215 = −15, so nothing remains for the name or its status
// icons, and both are skipped.
TEST(TableDisplayModeTest, ColumnsWiderThanTheListLeaveNoRoomForTheName) {
    TableCellsFixture f;
    f.setStatusIcons({Icon::themeName("red")});
    f.view->viewport = {200, 180};
    const auto device = f.record(*f.table());
    EXPECT_TRUE(device.pixmaps.empty());
    ASSERT_EQ(device.texts.size(), 2u);
    EXPECT_EQ(device.texts[0].baseline, QPointF(200 - 135 + 4, 14));
    EXPECT_EQ(device.texts[1].text, "1234 B");
}

// --- multi-column mode
// --------------------------------------------------------------------------------------

TEST(MultiColumnDisplayModeTest, CursorMovers) {
    Fixture f;
    f.view->viewport = {300, 180}; // 10 rows
    struct Case {
        int columns;
        std::int64_t count;
        bool circular;
        MoveDirection direction;
        std::int64_t from, to;
    };
    const auto left = MoveDirection::left, right = MoveDirection::right, up = MoveDirection::up,
               down = MoveDirection::down;
    // Left and right move along a row of the grid, then on to the next or previous row. With 25
    // items, left from 7 goes to row 6 of the last column, but 26 does not exist, so it lands on
    // 16. Right from 16 also finds 26 missing and goes to 7, the first item of the next row. One
    // column makes left and right act like up and down. An index outside the list gives -1 for
    // them.
    const Case cases[] = {
        {3, 25, false, left, 12, 2},   {3, 25, false, left, 0, -1},   {3, 25, true, left, 0, 24},
        {3, 25, false, left, 5, 24},   {3, 25, false, left, 7, 16},   {3, 25, false, left, -1, -1},
        {3, 25, false, left, 25, -1},  {3, 25, false, right, 3, 13},  {3, 25, false, right, 16, 7},
        {3, 25, false, right, 24, 5},  {3, 25, false, right, 19, 10}, {3, 25, false, right, -1, -1},
        {3, 25, false, right, 25, -1}, {3, 30, true, right, 29, 0},   {3, 30, false, right, 29, -1},
        {3, 30, false, right, 9, 19},  {3, 30, false, left, 10, 0},   {3, 30, false, left, 1, 20},
        {1, 25, false, left, 5, 4},    {1, 25, false, right, 5, 6},   {1, 25, false, right, 24, -1},
        {1, 25, true, right, 24, 0},   {1, 25, true, left, 0, 24},    {3, 25, false, down, -1, 0},
        {3, 25, true, up, -1, 24},     {3, 25, false, up, -1, -1},    {3, 25, false, down, 24, -1},
        {3, 25, true, down, 24, 0},    {3, 0, false, left, 0, -1},    {3, 0, false, right, 0, -1},
    };
    for (const Case& c : cases) {
        f.fill(c.count);
        f.settings.circularScroll = c.circular;
        EXPECT_EQ(f.columns(c.columns)->indexMover(c.direction)(c.from), c.to)
            << c.columns << " columns, " << c.count << " items, direction " << static_cast<int>(c.direction)
            << " from " << c.from << (c.circular ? " circular" : "");
    }
}

TEST(MultiColumnDisplayModeTest, MoversReadTheListWhenAppliedAndOutliveNoMode) {
    Fixture f;
    f.view->viewport = {300, 180};
    f.fill(25);
    auto mode = f.columns(3);
    const auto right = mode->indexMover(MoveDirection::right);
    const auto left = mode->indexMover(MoveDirection::left);
    // Item 26 is missing in a list of 25, so the move goes on to row 7. With 30 items it exists
    // and is reached directly.
    EXPECT_EQ(right(16), 7);
    f.fill(30);
    EXPECT_EQ(right(16), 26);
    mode.reset();
    EXPECT_EQ(right(16), -1);
    EXPECT_EQ(left(16), -1);
}

TEST(MultiColumnDisplayModeTest, NamesFlowDownTheColumns) {
    Fixture f;
    f.view->viewport = {300, 180};
    f.fill(12);
    auto mode = f.columns(3);
    EXPECT_TRUE(mode->hasMultipleColumns());
    // Twelve items fill the ten rows of column 0 and two of column 1, so item 11 is in column 1,
    // row 1. The last value is the number of rows per column; an index past the end gives -1, -1
    // and 0.
    EXPECT_EQ(mode->itemPosition(11), std::make_tuple(1, 1, 10));
    EXPECT_EQ(mode->itemPosition(12), std::make_tuple(-1, -1, 0));
    const auto texts = f.texts(*mode);
    ASSERT_EQ(texts.size(), 12u);
    EXPECT_EQ(texts[10].text, "file10.txt");
    // Column 1 starts at 300 / 3 = 100, and the name follows after the same 24 pixels of margin
    // and icon as in a table.
    EXPECT_EQ(texts[10].baseline, QPointF(100 + 24, 14));
    EXPECT_EQ(texts[11].baseline, QPointF(100 + 24, 18 + 14));
}

} // namespace
} // namespace tovra
