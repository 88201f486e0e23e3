/*
 * Checks how a view turns a folder into a row of path pieces, lays them out, paints them and
 * answers clicks, menu actions and mount changes. The fixture nests three in-memory file systems
 * through parent links and gives the view a delegate that records instead of acting. A typical
 * test calls setFile, reads chunks or sends events at x positions, then compares the recorded
 * values. A fixed style makes widths computable by hand, so the x positions below are worked out
 * from slot sums. Mounts, configuration and delegate are shared between fixture and view, so a
 * test can change them after the view exists.
 */
#include "Tovra/Panes/BreadcrumbsView.h"

#include "Platform/Dispatch/MainQueue.h"
#include "Tovra/FileSystems/FlattenFileSystem.h"
#include "Tovra/Panes/EjectableMounts.h"
#include "Tovra/Panes/FavoritesService.h"
#include "Tovra/Panes/VolumeEjector.h"
#include "Tovra/tests/ChromeConfiguration.h"
#include "Tovra/tests/ChromeTestSupport.h"
#include "Tovra/tests/LocalFileSystemForTests.h"
#include "TovraApi/UI/Images.h"
#include "TovraApi/UI/PaneContext.h"
#include "TovraApi/tests/support/TestFileSystem.h"

#include <QClipboard>
#include <QMenu>
#include <limits>

namespace tovra {
namespace {

using test::TestFileSystem;

// One recorded open call. The defaulted comparison lets a test match a whole vector, order
// included, and it tells a missing nameToSelect from an empty one.
struct Opened {
    std::string path;
    std::optional<std::string> nameToSelect;
    bool inNewTab;
    bool operator==(const Opened&) const = default;
};

// Serves as a non-null pane pointer: apart from the id its getters return null, so a test that
// needs a window, model or view from the pane must extend it.
class BreadcrumbsPane final : public PaneContext {
public:
    std::string id() const override { return "pane"; }
    std::shared_ptr<WindowContext> windowContext() const override { return nullptr; }
    std::shared_ptr<MutableListModel> model() const override { return nullptr; }
    std::shared_ptr<PaneView> view() const override { return nullptr; }
    std::shared_ptr<DisposableContainer> disposable() const override { return nullptr; }
};

class RecordingDelegate final : public BreadcrumbsViewDelegate {
public:
    void open(const File& folder, const std::optional<std::string>& name, bool inNewTab) override {
        // Keeps the raw path and drops the file system, so two folders with the same path in
        // different file systems compare equal here. Tests that care check
        // chunk->file.fileSystem() instead.
        opened.push_back({folder.path().rawValue(), name, inNewTab});
    }
    // Reads the member at call time, so a test can reset pane midway to play a pane that has gone
    // away.
    std::shared_ptr<PaneContext> paneForEject() override { return pane; }
    std::vector<Opened> opened;
    std::shared_ptr<PaneContext> pane = std::make_shared<BreadcrumbsPane>();
};

class RecordingEjector final : public VolumeEjector {
public:
    void ejectVolume(const Path& mountPoint, std::shared_ptr<PaneContext> pane, bool eject) override {
        // Flattens a request to one string, with a dash for a null pane: mount point "/home", a
        // live pane and eject false give "/home pane unmount".
        requests.push_back(mountPoint.rawValue() + (pane ? " pane" : " -") + (eject ? " eject" : " unmount"));
    }
    std::vector<std::string> requests;
};

// Logs additions as "name path", with a dash for a missing name. Adding does not touch m_items or
// the counter, so items() stays empty after an addition.
class RecordingFavorites final : public FavoritesService {
public:
    const std::vector<FavoriteItem>& items() override { return m_items; }
    void addFavorite(const std::optional<std::string>& name, const std::string& path) override {
        added.push_back(name.value_or("-") + " " + path);
    }
    SimpleCounter& configurationCounter() override { return m_counter; }
    void reloadConfiguration() override {}
    std::vector<std::string> added;

private:
    std::vector<FavoriteItem> m_items;
    SimpleCounter m_counter;
};

// Titles 7 px a character, eject icons 12 px, line 13.2 px high.
BreadcrumbsView::Style fixedStyle() {
    BreadcrumbsView::Style style;
    // Line height, then cap height. The fractional line height makes rounding visible: 13.2 goes
    // up to 14, and 8 more gives the view height of 22.
    style.metrics = {13.2, 10};
    style.iconSize = 12;
    style.textColor = Qt::black;
    // Replaces font measuring, so widths do not depend on installed fonts. "home" is 4 * 7 = 28,
    // and with 20 px of padding its slot is 48 wide.
    style.measure = [](const QString& title) { return 7.0 * title.size(); };
    return style;
}

class BreadcrumbsTest : public test::ChromeTest {
protected:
    void SetUp() override {
        ChromeTest::SetUp();
        TestFileSystem::Options options;
        options.name = "Disk";
        // Set for the disk alone: Add to Favorites is expected on its pieces and not on those of
        // the archive.
        options.isLocal = true;
        disk = TestFileSystem::make(options);
        disk->addFolder("/home/a/b.zip");
        archive = TestFileSystem::make(TestFileSystem::Options{.name = "Zip"});
        // The parent link is what nests the file systems: the archive's root stands in for b.zip
        // on the disk, and the tarball's root for c.tar in the archive. The pieces of a nested
        // folder are found through these links.
        archive->setParent(disk->file("/home/a/b.zip"));
        archive->addFolder("/x/c.tar");
        tarball = TestFileSystem::make(TestFileSystem::Options{.name = "Tar"});
        tarball->setParent(archive->file("/x/c.tar"));
        tarball->addFolder("/y");
        makeView(nullptr);
    }
    // Builds a view and sets it up from scratch, replacing the one from SetUp. A folder set on the
    // earlier view is lost, so call setFile afterwards.
    void makeView(std::shared_ptr<FavoritesService> favorites) {
        view = std::make_unique<BreadcrumbsView>(configuration, std::move(favorites));
        view->setEjectableMounts(mounts);
        view->setStyleOverride(fixedStyle());
        view->setDelegate(delegate);
    }
    void TearDown() override {
        // Destroys the view before the base class tears down what its SetUp prepared, the reverse
        // of the order in SetUp.
        view.reset();
        ChromeTest::TearDown();
    }

    std::vector<std::string> names() const {
        std::vector<std::string> result;
        for (const auto& chunk : view->chunks())
            result.push_back(chunk->name);
        return result;
    }
    // Colours are indexes that rise by one with each file system entered: 0 on the disk, 1 in the
    // zip, 2 in the tar.
    std::vector<int> colors() const {
        std::vector<int> result;
        for (const auto& chunk : view->chunks())
            result.push_back(chunk->color);
        return result;
    }
    // A click at x, in the middle of the view's height.
    void click(InputEventKind kind, double x, Qt::KeyboardModifiers modifiers = {}) {
        InputEvent event;
        event.kind = kind;
        event.position = QPointF(x, view->height() / 2.0);
        event.modifiers = modifiers;
        event.clickCount = 1;
        // Calls the handler directly, so its effects can be checked on the next line without
        // running an event loop.
        view->handleMouseEvent(event);
    }
    void leftClick(double x, Qt::KeyboardModifiers modifiers = {}) {
        click(InputEventKind::mouseDown, x, modifiers);
        click(InputEventKind::mouseUp, x, modifiers);
    }
    // Matches the exact title and returns null if there is none. Tests use the null to prove an
    // entry is absent; those that trigger the result rely on the entry being there.
    QAction* menuAction(QMenu& menu, const QString& title) {
        for (QAction* action : menu.actions()) {
            if (action->text() == title)
                return action;
        }
        return nullptr;
    }

    std::shared_ptr<test::ChromeConfiguration> configuration = std::make_shared<test::ChromeConfiguration>();
    std::shared_ptr<EjectableMountSet> mounts = std::make_shared<EjectableMountSet>();
    std::shared_ptr<TestFileSystem> disk, archive, tarball;
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
    std::unique_ptr<BreadcrumbsView> view;
};

TEST_F(BreadcrumbsTest, PiecesThroughNestedFileSystems) {
    view->setFile(disk->file("/home/a"));
    EXPECT_EQ(names(), (std::vector<std::string>{"/", "home", "a"}));
    EXPECT_EQ(colors(), (std::vector<int>{0, 0, 0}));
    for (const auto& chunk : view->chunks()) {
        EXPECT_TRUE(chunk->isEnabled) << chunk->name;
        EXPECT_EQ(chunk->file.fileSystem(), disk);
    }
    EXPECT_EQ(view->chunks()[1]->file.path().rawValue(), "/home");
    // Slots of 7 + 20, 28 + 20, 7 + 20; the view 5 wider, ceil(13.2) + 8 high.
    EXPECT_EQ(view->layoutChunks(), 102);
    EXPECT_EQ(view->width(), 107);
    EXPECT_EQ(view->height(), 22);

    view->setFile(archive->file("/x"));
    EXPECT_EQ(names(), (std::vector<std::string>{"/", "home", "a", "b.zip", "x"}));
    EXPECT_EQ(colors(), (std::vector<int>{0, 0, 0, 1, 1}));
    EXPECT_EQ(view->chunks()[3]->file.fileSystem(), archive);
    // The piece is called b.zip after the file in the parent, but its file is the archive's own
    // root, so the path is "/" and not "/home/a/b.zip".
    EXPECT_EQ(view->chunks()[3]->file.path().rawValue(), "/");
    EXPECT_EQ(view->chunks()[4]->file.path().rawValue(), "/x");

    view->setFile(tarball->file("/y"));
    EXPECT_EQ(names(), (std::vector<std::string>{"/", "home", "a", "b.zip", "x", "c.tar", "y"}));
    EXPECT_EQ(colors(), (std::vector<int>{0, 0, 0, 1, 1, 2, 2}));
}

// A flattened archive is named after the archive, below the archive's own folders.
TEST_F(BreadcrumbsTest, AFlattenedArchiveIsNamedAfterTheArchive) {
    // Wraps the archive's root around a list holding c.tar. The expected pieces stop at b.zip, so
    // neither the wrapper nor the listed file adds a piece of its own.
    const auto flat =
        std::make_shared<FlattenFileSystem>(archive->root(), std::vector<File>{archive->file("/x/c.tar")});
    view->setFile(flat->root());
    EXPECT_EQ(names(), (std::vector<std::string>{"/", "home", "a", "b.zip"}));
    EXPECT_EQ(colors(), (std::vector<int>{0, 0, 0, 1}));
}

// The name to select in an opened folder is that of the next piece, so the user sees where they
// came from. This crosses file systems: "a" selects "b.zip", whose piece is the archive's root.
// The last piece has no successor and selects nothing.
TEST_F(BreadcrumbsTest, NamesToSelect) {
    view->setFile(archive->file("/x"));
    const auto& chunks = view->chunks();
    const struct {
        std::size_t index;
        std::optional<std::string> expected;
    } cases[] = {{0, "home"}, {1, "a"}, {2, "b.zip"}, {3, "x"}, {4, std::nullopt}};
    for (const auto& c : cases)
        EXPECT_EQ(view->nameToSelect(*chunks[c.index]), c.expected) << c.index;
    // The copy has equal fields but another address, so the lookup has to go by identity, not by
    // value.
    const BreadcrumbChunk stranger = *chunks[1]; // equal, but not one of the pieces
    EXPECT_EQ(view->nameToSelect(stranger), std::nullopt);
}

TEST_F(BreadcrumbsTest, ClicksOpenThePieceUnderTheRelease) {
    view->setFile(disk->file("/home/a"));
    // Slots: "/" (0, 27), "home" (27, 75), "a" (75, 102).
    EXPECT_FALSE(view->chunkAt(27)) << "a slot boundary hits nothing";
    EXPECT_FALSE(view->chunkAt(0));
    EXPECT_EQ(view->chunkAt(26.5)->index, 0);
    EXPECT_EQ(view->chunkAt(27.5)->index, 1);

    leftClick(50);
    leftClick(10, Qt::ControlModifier);
    leftClick(90);
    // Pressed on "/" and released at 50, over "home": the release decides, which gives the fourth
    // expected entry, "/home" with "a" to select. The boundary click after it adds none.
    click(InputEventKind::mouseDown, 10);
    EXPECT_EQ(view->pressedChunkIndex(), 0);
    view->setFile(disk->file("/home/a")); // the same folder keeps the press
    EXPECT_EQ(view->pressedChunkIndex(), 0);
    click(InputEventKind::mouseUp, 50);
    leftClick(27); // boundary
    EXPECT_EQ(delegate->opened, (std::vector<Opened>{{"/home", "a", false},
                                                     {"/", "home", true},
                                                     {"/home/a", std::nullopt, false},
                                                     {"/home", "a", false}}));
}

TEST_F(BreadcrumbsTest, PiecesAboveAnInnerRootAreDimmedDeafAndCopyOnly) {
    // The root path is "/data", so "/" lies above what this file system can list, while "data" is
    // its root and stays enabled.
    const auto mounted =
        TestFileSystem::make(TestFileSystem::Options{.name = "Sub", .rootPath = Path::get("/data")});
    mounted->addFolder("/data/x");
    view->setFile(mounted->file("/data/x"));
    EXPECT_EQ(names(), (std::vector<std::string>{"/", "data", "x"}));
    EXPECT_FALSE(view->chunks()[0]->isEnabled);
    EXPECT_TRUE(view->chunks()[1]->isEnabled);
    leftClick(10);
    EXPECT_TRUE(delegate->opened.empty());
    // -1 stands for no pressed piece; 0 would mean the first one.
    EXPECT_EQ(view->pressedChunkIndex(), -1);

    const auto menu = view->makeContextMenu(view->chunks()[0]);
    QStringList titles;
    for (QAction* action : menu->actions())
        titles << action->text();
    EXPECT_EQ(titles, QStringList{"Copy Path"});
    EXPECT_EQ(menu->title(), "Breadcrumbs");

    // Enabled local pieces offer everything.
    view->setFile(disk->file("/home"));
    const auto full = view->makeContextMenu(view->chunks()[1]);
    titles.clear();
    for (QAction* action : full->actions())
        titles << action->text();
    // The empty title is the separator between the open actions and the rest.
    EXPECT_EQ(titles, (QStringList{"Open", "Open in New Tab", "", "Copy Path", "Add to Favorites"}));
    menuAction(*full, "Open in New Tab")->trigger();
    menuAction(*full, "Add to Favorites")->trigger(); // no favorites service: nothing happens
    // "home" is the last piece here, so there is no name to select, and the favorites action has
    // left no trace in the delegate.
    EXPECT_EQ(delegate->opened, (std::vector<Opened>{{"/home", std::nullopt, true}}));
}

TEST_F(BreadcrumbsTest, AddToFavoritesAddsThePieceToTheFavoritesTheViewWasGiven) {
    const auto favorites = std::make_shared<RecordingFavorites>();
    makeView(favorites);
    view->setFile(disk->file("/home/a"));
    menuAction(*view->makeContextMenu(view->chunks()[1]), "Add to Favorites")->trigger();
    EXPECT_EQ(favorites->added, (std::vector<std::string>{"home /home"}));
}

// Inside an archive the path starts with the archive's own path: the inner path alone names another file.
TEST_F(BreadcrumbsTest, CopyPathInsideAnArchiveStartsWithTheArchivesPath) {
    view->setFile(archive->file("/x"));
    const auto menu = view->makeContextMenu(view->chunks().back());
    EXPECT_FALSE(menuAction(*menu, "Add to Favorites")) << "not local";
    menuAction(*menu, "Copy Path")->trigger();
    // The archive's path, then "!/", then the inner path with its own leading slash, hence the
    // double slash. Nesting repeats the step: "/home/a/b.zip!//x/c.tar" plus "!/" plus "/" gives
    // the text expected for the tarball's root.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "/home/a/b.zip!//x");
    view->setFile(tarball->root());
    menuAction(*view->makeContextMenu(view->chunks().back()), "Copy Path")->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "/home/a/b.zip!//x/c.tar!//");
    menuAction(*view->makeContextMenu(view->chunks()[1]), "Copy Path")->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "/home") << "local pieces as they are";
}

// As text a path with a byte that is not UTF-8 would name its look-alike: it is not offered.
TEST_F(BreadcrumbsTest, CopyPathIsOffForAPathThatIsNotUtf8) {
    view->setFile(archive->file("/x"));
    EXPECT_TRUE(menuAction(*view->makeContextMenu(view->chunks().back()), "Copy Path")->isEnabled());
    // The byte 0xFF cannot occur in valid UTF-8, so this folder is a different one from "/x" and
    // has no exact text form.
    archive->addFolder("/x\xff");
    view->setFile(archive->file("/x\xff"));
    EXPECT_FALSE(menuAction(*view->makeContextMenu(view->chunks().back()), "Copy Path")->isEnabled());
}

TEST_F(BreadcrumbsTest, EjectableMountPointShowsTheIconAndEjectsFromIt) {
    mounts->setMountPoints({"/home"});
    view->setFile(disk->file("/home/a"));
    ASSERT_TRUE(view->chunks()[1]->isEjectableVolume);
    EXPECT_FALSE(view->chunks()[2]->isEjectableVolume);
    // "home" is 12 + 28 + 2 wide: its slot (27, 89).
    EXPECT_EQ(view->layoutChunks(), 102 + 14);
    EXPECT_TRUE(view->chunkAt(35)->onIcon);  // x + 8
    EXPECT_TRUE(view->chunkAt(51)->onIcon);  // x + 10 + 12 + 2
    EXPECT_FALSE(view->chunkAt(52)->onIcon); // the title
    EXPECT_FALSE(view->chunkAt(34)->onIcon);

    const auto ejector = std::make_shared<RecordingEjector>();
    // The ejector is installed for the whole process, not for this view, so it is taken out again
    // below; otherwise later tests would reach this recorder.
    VolumeEjector::install(ejector);
    click(InputEventKind::mouseDown, 40);
    EXPECT_TRUE(view->pressedUnmountIcon());
    click(InputEventKind::mouseUp, 40);
    EXPECT_EQ(ejector->requests, std::vector<std::string>{"/home pane unmount"});
    delegate->pane.reset(); // the pane is gone: nothing to report to
    // A click on the icon without a pane is dropped: the request count stays at 1, and the final
    // check shows it did not open the folder either.
    leftClick(40);
    EXPECT_EQ(ejector->requests.size(), 1u);
    VolumeEjector::install(nullptr);
    // At 60 the click hits the title, past the icon's edge at 51, so the mount point opens like an
    // ordinary piece.
    leftClick(60);
    EXPECT_EQ(delegate->opened, (std::vector<Opened>{{"/home", "a", false}}));
}

TEST_F(BreadcrumbsTest, PiecesFollowChangesOfTheMountSet) {
    view->setFile(disk->file("/home/a"));
    EXPECT_FALSE(view->chunks()[1]->isEjectableVolume);
    const int narrow = view->layoutChunks();

    mounts->setMountPoints({"/home"});
    // No setFile in between: the view itself has to refresh its pieces when the set changes, and
    // the layout widens by icon and gap.
    EXPECT_TRUE(view->chunks()[1]->isEjectableVolume);
    EXPECT_EQ(view->layoutChunks(), narrow + 14);
    mounts->setMountPoints({});
    EXPECT_FALSE(view->chunks()[1]->isEjectableVolume);

    // Observers hear of changes only, may leave while called, and a gone view is not called.
    int calls = 0;
    int id = 0;
    // The callback needs its own id to leave, so id is declared first and captured by reference.
    // Of the three calls below, the first sets an already empty set and is silent, the second
    // counts 1 and unobserves, and the third finds no observer.
    id = mounts->observe([&] {
        ++calls;
        mounts->unobserve(id);
    });
    mounts->setMountPoints({});
    mounts->setMountPoints({"/media/a"});
    mounts->setMountPoints({"/media/b"});
    EXPECT_EQ(calls, 1);
    view.reset();
    mounts->setMountPoints({"/home"});
}

TEST_F(BreadcrumbsTest, ShowRootIsOneLocalPiece) {
    // Needed first, since showRoot is given no file and the piece comes from the local file
    // system.
    test::installLocalFileSystem();
    view->showRoot();
    EXPECT_EQ(names(), (std::vector<std::string>{"/"}));
    EXPECT_FALSE(view->file());
    EXPECT_EQ(view->layoutChunks(), 27);
}

TEST_F(BreadcrumbsTest, PaintsBoxesInTheThemeColours) {
    configuration->setTheme("breadcrumbs: {color1: #ff0000, color2: #00ff00, color3: #0000ff}");
    view->setFile(archive->file("/x"));
    const QImage image = paint(*view);
    // Boxes run from 4 px above the capitals (baseline 16, cap height 10) and 3 px left of the titles; y 4 is
    // box, above every title.
    EXPECT_EQ(image.pixelColor(14, 4), QColor(255, 0, 0));
    // "b.zip", the archive's root, is the second colour: its slot starts at 27 + 48 + 27.
    EXPECT_EQ(image.pixelColor(102 + 10 + 3, 4), QColor(0, 255, 0));
    EXPECT_EQ(image.pixelColor(102 + 1, 4).alpha(), 0) << "between the boxes";
}

TEST_F(BreadcrumbsTest, TitlesAboveAnInnerRootAreDimmed) {
    configuration->setTheme("breadcrumbs { color1: #ffffff }");
    const auto mounted =
        TestFileSystem::make(TestFileSystem::Options{.name = "Sub", .rootPath = Path::get("/data/inner")});
    mounted->addFolder("/data/inner");
    view->setFile(mounted->file("/data/inner"));
    ASSERT_FALSE(view->chunks()[1]->isEnabled);
    ASSERT_TRUE(view->chunks()[2]->isEnabled);
    const QImage image = paint(*view);
    // The darkest pixel of a title: black text at alpha 0.65 over the white box is no darker than 89.
    const auto darkest = [&](int from, int to) {
        // Starts at white and counts opaque pixels alone: a transparent pixel outside the boxes
        // has zero colour channels and would pass for black.
        int gray = 255;
        for (int x = from; x < to; ++x)
            for (int y = 0; y < image.height(); ++y)
                if (image.pixelColor(x, y).alpha() == 255)
                    gray = std::min(gray, qGray(image.pixel(x, y)));
        return gray;
    };
    // Slots: "/" 0 … 27, "data" 27 … 75, "inner" 75 … 130; titles start 10 px in.
    EXPECT_GE(darkest(37, 70), 85);
    EXPECT_LT(darkest(85, 125), 60);
}

// The side is the line height less 2, capped at 16: 17 gives 15, 18 reaches the cap and 30 stays
// there. Less-than is false for NaN, so the order of operands in a minimum matters; the last case
// demands the cap.
TEST(BreadcrumbsStyleTest, UnmountIconSideFollowsTheLineHeightUpTo16) {
    const std::vector<std::pair<double, double>> cases = {
        {10, 8}, {17, 15}, {18, 16}, {30, 16}, {std::numeric_limits<double>::quiet_NaN(), 16}};
    for (const auto& [lineHeight, side] : cases)
        EXPECT_EQ(BreadcrumbsView::unmountIconSide(lineHeight), side) << lineHeight;
}

TEST_F(BreadcrumbsTest, ThemeSwitchAloneReachesTheNextStyleRead) {
    // Removes the fixed style from SetUp, which would otherwise hide the theme. No setFile or
    // event comes between the theme switch and the read, so a style cached across the switch would
    // fail here.
    view->setStyleOverride(std::nullopt);
    configuration->setTheme("breadcrumbs { text: #102030 }");
    EXPECT_EQ(view->style().textColor, QColor(0x10, 0x20, 0x30));
    configuration->setTheme("breadcrumbs { text: #405060 }");
    EXPECT_EQ(view->style().textColor, QColor(0x40, 0x50, 0x60));
    EXPECT_LE(view->style().iconSize, 16);
}

TEST_F(BreadcrumbsTest, EjectIconIsATintableMaskWithAFallbackOfItsOwn) {
    const QIcon fallback(":/tovra/breadcrumbs/eject.svg");
    // Asks for a pixmap because a QIcon made from a file name is not null even when the file does
    // not exist; a missing resource shows up only when drawn.
    ASSERT_FALSE(fallback.pixmap(16, 16).isNull());
    const QIcon icon = BreadcrumbsView::ejectIcon();
    EXPECT_TRUE(icon.isMask());
    // Tinted red, some pixel of the shape is red.
    const QImage image = Images::tint(icon, Qt::red).pixmap(16, 16).toImage();
    bool red = false;
    for (int x = 0; x < image.width() && !red; ++x)
        for (int y = 0; y < image.height() && !red; ++y)
            red = image.pixelColor(x, y).alpha() == 255 && image.pixelColor(x, y).red() == 255 &&
                  image.pixelColor(x, y).green() == 0;
    EXPECT_TRUE(red);
}

} // namespace
} // namespace tovra
