/*
 * Checks what CoreLazyDataProvider derives for a file row: the colour dots of its tags and its
 * highlighting colour index. The cases run against a local file system and a non-local one with
 * the same content, because tags and executables are marked only on the local one, while links and
 * folders are coloured on both. A further test checks the tag names, colours and dot images
 * themselves.
 */
#include "Tovra/Panes/ColorTag.h"
#include "Tovra/Panes/CoreLazyDataProvider.h"
#include "TovraApi/Theme/ThemeHighlighting.h"
#include "TovraApi/tests/support/TestFileSystem.h"

#include <QGuiApplication>
#include <QImage>
#include <gtest/gtest.h>

namespace tovra {
namespace {

// Copies the characters without a terminating zero. An empty text gives an attribute with no
// bytes, which is a different case from having no attribute.
std::vector<std::uint8_t> rowBytes(std::string_view text) {
    return {text.begin(), text.end()};
}

// Requests the fields for both kinds of test at once, so tags and highlighting are read from the
// same sort of info.
FileInfo infoOf(test::TestFileSystem& fs, const std::string& path) {
    return fs.file(path).readInfo(FileInfoFields::stat | FileInfoFields::darwinAttributes);
}

TEST(ColorTagTest, TheLastThreeTagsOfALocalFileShowTheirColours) {
    auto local = test::TestFileSystem::make({.isLocal = true});
    auto archive = test::TestFileSystem::make({.name = "Archive"});
    struct Case {
        const char* what;
        std::optional<std::string> tags;
        std::vector<ColorTag> dots;
    };
    // The limit of three applies before unknown names are dropped. In the first case Work, Blue
    // and Green remain; Work has no colour, so two dots result and Red does not move up to fill
    // the gap.
    const std::vector<Case> cases = {
        {"only the last three count, and Work is no colour",
         "Red,Work,Blue,Green",
         {ColorTag::blue, ColorTag::green}},
        {"in the order written", "Gray,Red", {ColorTag::gray, ColorTag::red}},
        {"names are exact", "red,GREEN,Blue ", {}},
        {"one tag", "Purple", {ColorTag::purple}},
        {"an empty value", "", {}},
        {"no attribute", std::nullopt, {}},
    };
    CoreLazyDataProvider provider;
    for (const auto& c : cases) {
        for (const auto& fs : {local, archive}) {
            // A fresh node for each case keeps the tags of the previous case from carrying over.
            auto node = test::TestFileNode::file("x");
            if (c.tags)
                node.attributes["user.xdg.tags"] = rowBytes(*c.tags);
            fs->add("/file", node);
        }
        // Building the expectation with dotIcon() checks only which icons appear and in what
        // order; their pixels are checked in the next test.
        std::vector<Icon> expected;
        for (const ColorTag tag : c.dots)
            expected.push_back(dotIcon(tag));
        EXPECT_EQ(provider.images(infoOf(*local, "/file")), expected) << c.what;
        EXPECT_TRUE(provider.images(infoOf(*archive, "/file")).empty()) << "not local: " << c.what;
    }
}

TEST(ColorTagTest, RawValuesAndDotImages) {
    EXPECT_EQ(colorTag("Blue"), ColorTag::blue);
    EXPECT_EQ(colorTag("blue"), std::nullopt);
    EXPECT_EQ(rawValue(ColorTag::gray), "Gray");
    EXPECT_EQ(color(ColorTag::orange), QColor(0xF5, 0x95, 0x37));

    // QGuiApplication keeps references to argc and argv, so these must be declared before it and
    // outlive it.
    int argc = 1;
    char name[] = "TovraTests";
    char* argv[] = {name, nullptr};
    // The platform plugin is chosen when the application is constructed, so the default has to be
    // set before that. A value already in the environment wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const QGuiApplication app(argc, argv);
    for (const ColorTag tag : allColorTags) {
        const QImage dot(QString::fromStdString(dotIcon(tag).value));
        ASSERT_FALSE(dot.isNull()) << rawValue(tag);
        EXPECT_EQ(dot.size(), QSize(16, 16));
        // QColor::rgb() leaves out alpha, so this compares the colour alone at the middle of the
        // 16 by 16 image.
        EXPECT_EQ(dot.pixelColor(8, 8).rgb(), color(tag).rgb()) << rawValue(tag);
        EXPECT_EQ(dot.pixelColor(0, 0).alpha(), 0) << "inset by 2: the corner stays clear";
    }
}

TEST(HighlightingTest, ExecutablesOnTheLocalDiskThenLinksThenFolders) {
    using Index = ThemeHighlighting::Index;
    auto local = test::TestFileSystem::make({.isLocal = true});
    auto other = test::TestFileSystem::make({.name = "Archive"});
    for (const auto& fs : {local, other}) {
        fs->addFile("/tool", "", 0755);
        fs->addFile("/plain", "", 0644);
        fs->addFolder("/folder");
        fs->addSymbolicLink("/link-to-folder", "folder");
        fs->addSymbolicLink("/link-to-tool", "tool");
    }
    struct Case {
        const char* path;
        // The expected index on each file system; no value means the row gets no highlighting
        // colour.
        std::optional<std::int64_t> local, other;
    };
    // Only /tool differs between the two columns. Both links expect the symlink index, whatever
    // they point to, so the link to the executable is not coloured as an executable even locally.
    const std::vector<Case> cases = {
        {"/tool", Index::executable.rawIndex, std::nullopt},
        {"/plain", std::nullopt, std::nullopt},
        {"/folder", Index::folder.rawIndex, Index::folder.rawIndex},
        {"/link-to-folder", Index::symlink.rawIndex, Index::symlink.rawIndex},
        {"/link-to-tool", Index::symlink.rawIndex, Index::symlink.rawIndex},
    };
    CoreLazyDataProvider provider;
    for (const auto& c : cases) {
        EXPECT_EQ(provider.highlightingColorIndex(infoOf(*local, c.path)), c.local) << c.path;
        EXPECT_EQ(provider.highlightingColorIndex(infoOf(*other, c.path)), c.other)
            << "not local: " << c.path;
    }
}

} // namespace
} // namespace tovra
