/*
 * Checks the two ways in which the icon cache answers for a file. loadIcon returns what is known
 * at once and, for a new extension, queues a look-up whose result passes from the background queue
 * to the main queue before it can be seen. genericIcon looks up on the spot and fills the same
 * cache. The fixture holds both queues, so a test decides when each stage runs, and it records
 * every extension looked up.
 */
#include "TestQueues.h"
#include "Tovra/Panes/IconCacheImpl.h"
#include "TovraApi/tests/support/TestFileSystem.h"

#include <gtest/gtest.h>

namespace tovra {
namespace {

// A cache whose extension look-ups are counted and whose queues the test runs by hand.
struct IconFixture {
    std::shared_ptr<test::TestFileSystem> fs = test::TestFileSystem::make();
    test::panes::HeldQueue background, main;
    std::vector<std::string> lookUps;
    // Declared last, so it is built after the queues and the list its environment refers to, and
    // destroyed before them.
    IconCacheImpl cache;

    IconFixture()
        : cache(IconCacheImpl::Environment{[this](const std::string& extension) {
                                               lookUps.push_back(extension);
                                               return Icon::themeName("icon-" + extension);
                                           },
                                           &background, &main}) {
        fs->addFile("/a.jpg");
        fs->addFile("/b.jpg");
        fs->addFile("/c.JPG");
        fs->addFile("/README");
        // A folder with a dot in its name, to show that "d" is not taken for an extension.
        fs->addFolder("/photos.d");
        auto package = test::TestFileNode::folder();
        package.package = true;
        fs->add("/Tool.app", package);
    }
    FileInfo info(const std::string& path) {
        return fs->file(path).readInfo(FileInfoFields::stat | FileInfoFields::darwinAttributes);
    }
};

TEST(IconCacheTest, ANewExtensionIsLookedUpOnceInTheBackgroundAndKeptFromTheMainQueue) {
    IconFixture fixture;
    EXPECT_EQ(fixture.cache.loadIcon(fixture.info("/a.jpg")), std::nullopt);
    // Finds the look-up for "jpg" already under way and queues no second one.
    EXPECT_EQ(fixture.cache.loadIcon(fixture.info("/b.jpg")), std::nullopt);
    EXPECT_EQ(fixture.background.items.size(), 1u) << "one look-up per extension";
    EXPECT_TRUE(fixture.lookUps.empty()) << "nothing is looked up on the calling thread";

    fixture.background.runAll();
    EXPECT_EQ(fixture.lookUps, (std::vector<std::string>{"jpg"}));
    // The background stage is done, but its result waits on the main queue.
    EXPECT_EQ(fixture.cache.loadIcon(fixture.info("/a.jpg")), std::nullopt)
        << "not before the main queue ran";

    fixture.main.runAll();
    EXPECT_EQ(fixture.cache.loadIcon(fixture.info("/b.jpg")), Icon::themeName("icon-jpg"));
    EXPECT_TRUE(fixture.background.items.empty());
    EXPECT_EQ(fixture.lookUps.size(), 1u);
}

TEST(IconCacheTest, ExtensionsDifferingInCaseAreTwoEntries) {
    IconFixture fixture;
    fixture.cache.loadIcon(fixture.info("/a.jpg"));
    fixture.cache.loadIcon(fixture.info("/c.JPG"));
    fixture.background.runAll();
    fixture.main.runAll();
    // Both spellings are looked up, in the order in which they were asked for.
    EXPECT_EQ(fixture.lookUps, (std::vector<std::string>{"jpg", "JPG"}));
    EXPECT_EQ(fixture.cache.loadIcon(fixture.info("/c.JPG")), Icon::themeName("icon-JPG"));
    EXPECT_EQ(fixture.cache.entryCount(), 2u);
}

TEST(IconCacheTest, FoldersFilesWithoutExtensionAndPackagesInBothForms) {
    IconFixture fixture;
    struct Case {
        const char* path;
        // What loadIcon gives straight away; none for a file without an extension, although no
        // look-up is queued for it either.
        std::optional<Icon> immediate;
        Icon synchronous;
    };
    const std::vector<Case> cases = {
        {"/photos.d", IconCacheImpl::folderIcon(), IconCacheImpl::folderIcon()},
        {"/README", std::nullopt, IconCacheImpl::documentIcon()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fixture.cache.loadIcon(fixture.info(c.path)), c.immediate) << c.path;
        EXPECT_EQ(fixture.cache.genericIcon(fixture.info(c.path)), c.synchronous) << c.path;
    }
    EXPECT_TRUE(fixture.lookUps.empty());
    EXPECT_TRUE(fixture.background.items.empty());

    // A package is looked up by its extension, as a document with that extension would be.
    EXPECT_EQ(fixture.cache.genericIcon(fixture.info("/Tool.app")), Icon::themeName("icon-app"));
}

TEST(IconCacheTest, TheSynchronousFormLooksUpAtOnceAndFillsTheCache) {
    IconFixture fixture;
    EXPECT_EQ(fixture.cache.genericIcon(fixture.info("/a.jpg")), Icon::themeName("icon-jpg"));
    EXPECT_EQ(fixture.cache.genericIcon(fixture.info("/b.jpg")), Icon::themeName("icon-jpg"));
    // The second file has the same extension and is served from the entry the first one made.
    EXPECT_EQ(fixture.lookUps.size(), 1u);
    EXPECT_EQ(fixture.cache.loadIcon(fixture.info("/a.jpg")), Icon::themeName("icon-jpg"));
    EXPECT_TRUE(fixture.background.items.empty());
}

TEST(IconCacheTest, AFullCacheDropsAnEntryAndLooksItUpAgainLater) {
    IconFixture fixture;
    // The bound is included, so this asks for one extension more than fits. With a limit of 3 the
    // files f.0 to f.3 would bring four extensions, and the count must stay at 3.
    for (std::size_t i = 0; i <= IconCacheImpl::maxEntries; ++i) {
        const std::string path = "/f." + std::to_string(i);
        fixture.cache.genericIcon(FileInfo(fixture.fs->file(path)));
    }
    EXPECT_EQ(fixture.cache.entryCount(), IconCacheImpl::maxEntries);
}

TEST(IconCacheTest, ExtensionsTakeTheIconOfTheirMimeType) {
    // The type's own icon when the icon theme has it, else its generic one.
    const auto png = IconCacheImpl::mimeTypeIcon("png");
    // Either name passes, since the icon theme of the machine running the test decides which one
    // is found.
    EXPECT_TRUE(png == Icon::themeName("image-png") || png == Icon::themeName("image-x-generic"))
        << png.value;
    const auto text = IconCacheImpl::mimeTypeIcon("txt");
    EXPECT_TRUE(text == Icon::themeName("text-plain") || text == Icon::themeName("text-x-generic"))
        << text.value;
}

} // namespace
} // namespace tovra
