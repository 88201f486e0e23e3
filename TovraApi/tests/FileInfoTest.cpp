/*
 * Checks the value types that describe a file and the storage it lives on. A FileInfo is a plain
 * value whose fields set says which groups were loaded, and its yes-or-no answers combine raw mode
 * or flag bits with that set. The option sets behind fields, stream flags and device flags are
 * tested as bit masks and, for the first two, as ordered lists of script names. The name list of
 * FileInfoFields is shared static state, so the test that replaces it also puts it back.
 */
#include "TovraApi/FileModel/FileInfo.h"

#include "TovraApi/FileModel/FileOutputStreamFlags.h"
#include "TovraApi/FileModel/StorageDeviceInfo.h"
#include "TovraApi/tests/support/TestFileSystem.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace tovra {
namespace {

using test::TestFileSystem;

class FileInfoTest : public testing::Test {
protected:
    // Builds a value from a path alone and reads nothing from the file system, so a test sets just
    // the members it is about. The default name has two dots, which shows where the extension is
    // taken to begin.
    FileInfo info(const char* path = "/dir/Report.final.txt") { return FileInfo(fileSystem->file(path)); }

    std::shared_ptr<TestFileSystem> fileSystem = TestFileSystem::make();
};

TEST_F(FileInfoTest, ANewValueAnswersNoAndHoldsOnlyItsFile) {
    const FileInfo empty = info();
    // Every set contains the empty set, so this holds even when nothing was loaded, while asking
    // for one real group such as node fails.
    EXPECT_TRUE(empty.contains(FileInfoFields{}));
    EXPECT_FALSE(empty.contains(FileInfoFields::node));
    EXPECT_EQ(empty.fields, FileInfoFields{});
    EXPECT_EQ(empty.size, 0);
    EXPECT_FALSE(empty.icon);
    EXPECT_FALSE(empty.deviceInfo);
    for (bool answer : {empty.isFile(), empty.isFolder(), empty.isSymbolicLink(), empty.isHidden(),
                        empty.isPackage(), empty.isApplication(), empty.isExecutable(), empty.isAlias()})
        EXPECT_FALSE(answer);
}

TEST_F(FileInfoTest, DerivedAnswersNeedTheirGroups) {
    // One row sets raw mode and flag bits together with the groups claimed as loaded, then names
    // the member function to ask. Bits without their group must not count: S_IFDIR with only size
    // loaded is not reported as a folder.
    struct Case {
        const char* what;
        std::uint16_t mode;
        FileFlags flags;
        FileInfoFields fields;
        bool (FileInfo::*answer)() const;
        bool expected;
    };
    // A composite group satisfies the need for its parts: stat is 0x3f and includes mode, 0x2, so
    // the regular file is recognised. In the last row the isPackage bit is set but its darwin
    // group is not loaded, so the folder still counts as plain.
    const Case cases[] = {
        {"folder with mode", S_IFDIR | 0755, {}, FileInfoFields::mode, &FileInfo::isFolder, true},
        {"folder is no file", S_IFDIR | 0755, {}, FileInfoFields::mode, &FileInfo::isFile, false},
        {"folder without mode", S_IFDIR | 0755, {}, FileInfoFields::size, &FileInfo::isFolder, false},
        {"file with mode", S_IFREG | 0644, {}, FileInfoFields::stat, &FileInfo::isFile, true},
        {"file without mode", S_IFREG | 0644, {}, FileInfoFields::node, &FileInfo::isFile, false},
        {"link with mode", S_IFLNK | 0777, {}, FileInfoFields::mode, &FileInfo::isSymbolicLink, true},
        {"hidden with group", 0, FileFlags::isHidden, FileInfoFields::hiddenAttribute, &FileInfo::isHidden,
         true},
        {"hidden without group", 0, FileFlags::isHidden, FileInfoFields::stat, &FileInfo::isHidden, false},
        {"package with group", 0, FileFlags::isPackage, FileInfoFields::darwinAttributes,
         &FileInfo::isPackage, true},
        {"package without group", 0, FileFlags::isPackage, FileInfoFields::hiddenAttribute,
         &FileInfo::isPackage, false},
        {"application", 0, FileFlags::isApplication, FileInfoFields::linkedInfo, &FileInfo::isApplication,
         true},
        {"executable without group", 0, FileFlags::isExecutable, FileInfoFields::stat,
         &FileInfo::isExecutable, false},
        {"alias", 0, FileFlags::isAlias, FileInfoFields::darwinAttributes, &FileInfo::isAlias, true},
        {"package folder is not plain", S_IFDIR, FileFlags::isPackage,
         FileInfoFields::mode | FileInfoFields::darwinAttributes, &FileInfo::isPlainFolder, false},
        {"folder without darwin group is plain", S_IFDIR, FileFlags::isPackage, FileInfoFields::mode,
         &FileInfo::isPlainFolder, true},
    };
    for (const auto& c : cases) {
        FileInfo value = info();
        value.mode = c.mode;
        value.flags = c.flags;
        value.fields = c.fields;
        // The parentheses around value.*c.answer are required, since a call binds tighter than the
        // member pointer operator.
        EXPECT_EQ((value.*c.answer)(), c.expected) << c.what;
    }
}

TEST_F(FileInfoTest, NamesComeFromThePathUntilAssigned) {
    FileInfo value = info();
    EXPECT_EQ(value.name(), "Report.final.txt");
    EXPECT_EQ(value.pathExtension(), "txt");
    EXPECT_EQ(value.nameWithoutPathExtension(), "Report.final");

    // Name and extension are assigned independently: after both calls the name still ends in txt
    // while the extension reads md. Neither call touches the path, which keeps its own name.
    value.setName("Report.txt");
    value.setPathExtension("md");
    EXPECT_EQ(value.name(), "Report.txt");
    EXPECT_EQ(value.pathExtension(), "md");
    EXPECT_EQ(value.path().name(), "Report.final.txt");

    const FileInfo copy = value; // carries what was assigned
    EXPECT_EQ(copy.name(), "Report.txt");
    // A compound extension is kept whole, giving tar.gz and archive, yet Report.final.txt above
    // yields only txt. The extension is therefore not simply everything after the first dot.
    const FileInfo fresh = info("/archive.tar.gz");
    EXPECT_EQ(fresh.pathExtension(), "tar.gz");
    EXPECT_EQ(fresh.nameWithoutPathExtension(), "archive");
}

TEST_F(FileInfoTest, IconAndDeviceInfoAreValuesOfTheirOwn) {
    FileInfo value = info();
    value.icon = Icon::themeName("text-x-generic");
    value.deviceInfo.emplace(StorageDeviceInfo::FileSystemId{1, 2}, 0, 4096, 4096, 10, 5, 5, 8, 4, "ext4",
                             "/", "/dev/sda1", StorageDeviceFlags::local);

    // Changing the icon and clearing the device info in the copy must leave the source as it was.
    // If the two shared storage, the checks on value below would see folder and an empty device
    // info.
    FileInfo copy = value;
    copy.icon->value = "folder";
    copy.deviceInfo = std::nullopt;
    EXPECT_EQ(value.icon, Icon::themeName("text-x-generic")) << "a copy owns its icon";
    ASSERT_TRUE(value.deviceInfo);
    EXPECT_EQ(value.deviceInfo->typeName(), "ext4");
    EXPECT_FALSE(copy.deviceInfo);
    EXPECT_TRUE(copy.deviceInfo == std::nullopt);
    EXPECT_FALSE(copy.icon == value.icon);

    copy = value; // assigning over a filled and an empty member
    EXPECT_TRUE(copy.icon == value.icon);
    EXPECT_TRUE(copy.deviceInfo == value.deviceInfo);
    // The member has to convert to a plain std::optional, so callers can keep the icon without
    // knowing how FileInfo stores it.
    const std::optional<Icon> plain = copy.icon;
    EXPECT_EQ(plain, Icon::themeName("text-x-generic"));
    FileInfo moved = std::move(copy);
    EXPECT_EQ(moved.icon.value().value, "text-x-generic");
    // An empty member follows the rules of std::optional: value() throws, and value_or() gives the
    // fallback. The cast to void discards a result that is never used.
    EXPECT_THROW((void)FileInfo(info()).deviceInfo.value(), std::bad_optional_access);
    EXPECT_EQ(info().icon.value_or(Icon::imagePath("/x.png")), Icon::imagePath("/x.png"));
}

TEST(FileInfoFieldsTest, CompositeGroupsAndScriptNames) {
    EXPECT_EQ(FileInfoFields::stat, FileInfoFields::node | FileInfoFields::mode | FileInfoFields::owner |
                                        FileInfoFields::size | FileInfoFields::dateCreated |
                                        FileInfoFields::dateModified);
    EXPECT_EQ(FileInfoFields::linkedInfo, FileInfoFields::stat | FileInfoFields::darwinAttributes);
    // Bit 31 is set next to node, 0x1, and both must survive construction from a raw number.
    EXPECT_EQ(FileInfoFields(0x80000001).rawValue(), 0x80000001u) << "unknown bits are kept";

    const std::vector<std::pair<std::string, std::uint32_t>> expected = {
        {"node", 0x1},
        {"mode", 0x2},
        {"owner", 0x4},
        {"size", 0x8},
        {"dateCreated", 0x10},
        {"dateModified", 0x20},
        {"stat", 0x3f},
        {"isHidden", 0x100},
        {"hiddenAttribute", 0x100},
        {"darwin", 0x200},
        {"darwinAttributes", 0x200},
    };
    // The vectors are compared element by element, so the order of the names matters as well as
    // their bits. Two names may share a value, as isHidden and hiddenAttribute both do with 0x100.
    const auto mapping = FileInfoFields::valueMapping();
    std::vector<std::pair<std::string, std::uint32_t>> actual;
    for (const auto& [name, value] : *mapping)
        actual.emplace_back(name, value.rawValue());
    EXPECT_EQ(actual, expected);

    // This replaces the list for the whole process, so the last line of the test must restore it
    // from the snapshot. The checks in between are EXPECT and not ASSERT, because an early return
    // would leave later readers with the single name.
    FileInfoFields::setValueMapping({{"only", FileInfoFields::size}});
    EXPECT_EQ(FileInfoFields::valueMapping()->size(), 1u);
    EXPECT_EQ(mapping->size(), 11u) << "a snapshot taken before stays whole";
    FileInfoFields::setValueMapping(*mapping);
}

TEST(FileInfoFieldsTest, SetOperationsAreBitwise) {
    auto set = FileInfoFields{FileInfoFields::node, FileInfoFields::size};
    EXPECT_EQ(set.rawValue(), 0x9u);
    EXPECT_TRUE(set.isSuperset(FileInfoFields::size));
    EXPECT_TRUE(FileInfoFields::size.isSubset(set));
    set.remove(FileInfoFields::node);
    EXPECT_EQ(set, FileInfoFields::size);
    set.insert(FileInfoFields::mode);
    // By now the set holds mode and size, 0x2 | 0x8 = 0xa. Exclusive or with stat, 0x3f, removes
    // just these two and leaves 0x35.
    EXPECT_EQ((set ^ FileInfoFields::stat).rawValue(), 0x3fu & ~0xau);
    EXPECT_EQ(FileInfoFields::stat - FileInfoFields::node, FileInfoFields(0x3e));
    EXPECT_TRUE((set & FileInfoFields::icon).isEmpty());
}

TEST(FileOutputStreamFlagsTest, UsesThePlatformsOpenFlagsAndScriptNames) {
    auto both = FileOutputStreamFlags::create | FileOutputStreamFlags::exclusive;
    // The raw value is compared with the platform's own constants and not with fixed numbers,
    // because the values of O_CREAT and O_EXCL differ between systems.
    EXPECT_EQ(both.rawValue(), O_CREAT | O_EXCL);
    both.remove(FileOutputStreamFlags::create);
    EXPECT_EQ(both.rawValue(), O_EXCL);

    const auto mapping = FileOutputStreamFlags::valueMapping();
    // A fatal check, since the lines below index the first two entries and would read past the end
    // of a shorter list.
    ASSERT_EQ(mapping->size(), 2u);
    EXPECT_EQ((*mapping)[0].first, "create");
    EXPECT_EQ((*mapping)[0].second, FileOutputStreamFlags::create);
    EXPECT_EQ((*mapping)[1].first, "exclusive");
    EXPECT_EQ((*mapping)[1].second, FileOutputStreamFlags::exclusive);
}

TEST(StorageDeviceInfoTest, FlagsKeepBitsWithoutAConstant) {
    // Three extra bits are mixed in with two named flags. The expected 0x20009801 is 0x20000000 +
    // 0x8000 + 0x800 plus 0x1001 from local and readOnly together, so nothing is masked off on the
    // way in or when copied.
    const StorageDeviceFlags flags(StorageDeviceFlags::local.rawValue() |
                                   StorageDeviceFlags::readOnly.rawValue() | 0x800 | 0x8000 | 0x20000000);
    const StorageDeviceInfo info({3, 4}, 0, 4096, 65536, 100, 50, 40, 10, 5, "ext4", "/", "/dev/sda1", flags);
    const StorageDeviceInfo copy = info;
    EXPECT_EQ(copy.flags().rawValue(), 0x20009801u);
    EXPECT_TRUE(copy.flags().contains(StorageDeviceFlags::local));
    EXPECT_TRUE(copy.flags().contains(StorageDeviceFlags::readOnly));
    EXPECT_FALSE(copy.flags().contains(StorageDeviceFlags::removable));
    EXPECT_EQ(copy.id(), (StorageDeviceInfo::FileSystemId{3, 4}));
    EXPECT_EQ(copy.typeName(), "ext4");
    EXPECT_EQ(copy, info);
    EXPECT_EQ(StorageDeviceFlags::strictAccessTimeUpdates.rawValue(), 0x80000000u);
    EXPECT_EQ(StorageDeviceFlags::SpecialFilesIgnored.rawValue(), 0x10u);
}

} // namespace
} // namespace tovra
