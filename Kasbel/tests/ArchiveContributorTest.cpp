/*
 * Checks the contributor from name matching to opened file system, and the component list the
 * plug-in exposes. The matching test uses paths that it never creates, while the opening test
 * writes real archives into a temporary folder. Tests that build files through localFile install
 * the local file system first.
 */
#include "Kasbel/ArchiveFileSystem.h"
#include "Kasbel/ArchiveFileSystemContributor.h"
#include "Kasbel/ArchivePlugin.h"
#include "Kasbel/tests/ArchiveFixture.h"
#include "Tovra/tests/LocalFileSystemForTests.h"
#include "Tovra/tests/TempFolder.h"
#include "TovraApi/Errors/TovraError.h"
#include "TovraApi/FileModel/LocalFileSystem.h"
#include "TovraApi/Util/Threads.h"

#include <gtest/gtest.h>

namespace kasbel {
namespace {

using tovra::Path;

tovra::File localFile(const std::string& path) {
    return tovra::localFileSystem()->get(Path::get(path));
}

TEST(ArchiveFileSystemContributor, OffersTheArchivesOfItsTableByLowerCaseExtension) {
    tovra::test::installLocalFileSystem();
    ArchiveFileSystemContributor contributor;
    // Covers upper-case and two-part extensions, an unlisted extension and a name with none. The
    // last two are not offered, yet still get the generic format name.
    const struct {
        const char* path;
        bool offered;
        const char* format;
    } cases[] = {
        {"/x/X.TAR.GZ", true, "Tar.gz Archive"},      {"/x/photos.tgz", true, "Tar.gz Archive"},
        {"/x/docs.tar.bz2", true, "Tar.bz2 Archive"}, {"/x/lib.a", true, "Static Library"},
        {"/x/disc.iso", true, "ISO Image"},           {"/x/bundle.ZIP", true, "Zip Archive"},
        {"/x/notes.txt", false, "Generic Archive"},   {"/x/README", false, "Generic Archive"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(contributor.canOpen(localFile(c.path)), c.offered) << c.path;
        EXPECT_EQ(contributor.formatName(localFile(c.path)), c.format) << c.path;
    }
    // Adding or removing a format means changing this count as well.
    EXPECT_EQ(ArchiveFileSystemContributor::formats().size(), 19u);
    EXPECT_EQ(contributor.title(), "Show Archive Contents");
    EXPECT_EQ(contributor.kind(), tovra::FileSystemContributorKind::archive);
    EXPECT_EQ(contributor.icon(), tovra::Icon::themeName("application-zip"));
}

TEST(ArchiveFileSystemContributor, OpensTheLocalCopyUnderTheOriginalAsParent) {
    tovra::test::installLocalFileSystem();
    tovra::Internal::FileAccessScope access;
    tovra::test::TempFolder tmp;
    ArchiveFileSystemContributor contributor;
    for (const auto format : {test::FixtureFormat::tar, test::FixtureFormat::zip}) {
        const std::string extension = test::extensionOf(format);
        SCOPED_TRACE(extension);
        test::writeArchive(tmp / ("copy." + extension), {test::FixtureEntry::file("inside", "x")}, format);
        // Only the copy is written to disk. The original is just a path, so opening succeeds only
        // if the data comes from the copy.
        const auto original = localFile(tmp / ("original." + extension));
        ASSERT_TRUE(contributor.canOpen(original));
        const auto fs = contributor.open(tovra::CachedFile{original, localFile(tmp / ("copy." + extension))});
        // The parent must be the original, not the copy that was read.
        EXPECT_EQ(fs->parent(), original);
        EXPECT_TRUE(fs->exists(Path::get("/inside"), nullptr));
    }

    // The extension is in the table but the content is plain text, so the failure has to come from
    // reading the file, not from the name check.
    const auto text = tmp.write("notes.tar", "no archive\n");
    EXPECT_THROW(contributor.open(localFile(text)), tovra::TovraError);
}

TEST(ArchivePlugin, DescribesItselfAndOffersOneContributor) {
    ArchivePlugin plugin;
    EXPECT_EQ(plugin.name(), "Archive VFS Plugin");
    EXPECT_EQ(plugin.url(), "");
    const auto components = plugin.components();
    ASSERT_EQ(components.size(), 1u);
    // The pointer form of any_cast gives null on a type mismatch instead of throwing, which the
    // next assertion catches. The stored type must be exactly this shared pointer, and the dynamic
    // cast then proves what kind of extension it holds.
    const auto* extension = std::any_cast<std::shared_ptr<tovra::Extension>>(&components[0]);
    ASSERT_TRUE(extension);
    EXPECT_TRUE(std::dynamic_pointer_cast<tovra::FileSystemContributor>(*extension));
}

} // namespace
} // namespace kasbel
