/*
 * Checks what a path completer offers for typed text: which entries match, their order, the text
 * to insert and the range it replaces. Most tests fill a temporary folder and complete over a
 * local file system, while one uses a hand-made file system to control the kind reported for each
 * entry. candidates() returns its list directly, whereas complete() hands it to a callback on
 * another thread, which the last test waits for under a lock.
 */
#include "Tovra/Popups/FilePathCompleter.h"

#include "Platform/Dispatch/MainQueue.h"
#include "Platform/tests/OrdinaryUser.h"
#include "Platform/tests/WaitLimit.h"
#include "Tovra/FileSystems/LocalFileSystemImpl.h"
#include "Tovra/FileSystems/ReadOnlyFileSystem.h"
#include "Tovra/tests/TempFolder.h"
#include "TovraApi/Errors/POSIXErrors.h"
#include "TovraApi/FileModel/FileInfo.h"
#include "TovraApi/FileModel/FileSystem.h"
#include "TovraApi/FileModel/SimpleFileIterator.h"
#include "TovraApi/Util/LockedDisposableContainer.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace tovra {
namespace {

class FilePathCompleterTest : public testing::Test {
protected:
    FilePathCompleterTest()
        : fileSystem(std::make_shared<LocalFileSystemImpl>(Path::get(temp / "caches"),
                                                           LocalFileSystemImpl::Options{})) {
        // The caches folder lies beside the folders the tests list, so it doesn't turn up among
        // their offers.
        std::filesystem::create_directories(temp / "caches");
    }

    // An empty argument means the temporary folder itself.
    File folder(const std::string& relative = "") const {
        return fileSystem->get(Path::get(relative.empty() ? temp.path() : temp / relative));
    }
    void makeFolder(const std::string& relative) const {
        std::filesystem::create_directories(temp / relative);
    }

    // name → insert text, in the order given.
    static std::vector<std::pair<std::string, std::string>>
    offers(const std::vector<CompletionCandidate>& list) {
        std::vector<std::pair<std::string, std::string>> result;
        for (const auto& candidate : list)
            result.emplace_back(candidate.displayText, candidate.insertText);
        return result;
    }

    // Must stay declared before fileSystem, whose initialiser reads it: members are built in
    // declaration order. They are destroyed in reverse, so the folder also goes last.
    test::TempFolder temp;
    std::shared_ptr<LocalFileSystemImpl> fileSystem;
};

using Offers = std::vector<std::pair<std::string, std::string>>;

TEST_F(FilePathCompleterTest, EmptyTextListsTheFolderWithoutHiddenEntries) {
    makeFolder("work/src");
    temp.write("work/notes.txt", "n");
    temp.write("work/.hidden", "h");
    const FilePathCompleter completer{folder("work"), true};
    const auto list = completer.candidates("");
    // Shorter names come first, so "src" with 3 characters precedes "notes.txt" with 9. A folder's
    // insert text ends in a slash, ready for the next component, while its display text doesn't.
    EXPECT_EQ(offers(list), (Offers{{"src", "src/"}, {"notes.txt", "notes.txt"}}));
    for (const auto& candidate : list)
        EXPECT_EQ(candidate.range, (TextRange{0, 0}));
}

TEST_F(FilePathCompleterTest, TypedComponentIsReplacedAndMatchedInAnyCase) {
    makeFolder("work/sub/Alpha");
    temp.write("work/sub/alps.txt", "a");
    temp.write("work/sub/beta", "b");
    temp.write("work/sub/.al", "h");
    const FilePathCompleter completer{folder("work"), true};

    const auto all = completer.candidates("sub/");
    // Length outranks the alphabet: "beta" has 4 characters, "Alpha" 5 and "alps.txt" 8.
    EXPECT_EQ(offers(all), (Offers{{"beta", "beta"}, {"Alpha", "Alpha/"}, {"alps.txt", "alps.txt"}}));
    // A range is start and length, and covers only what follows the last slash. "sub/" is 4 units
    // long with nothing after it, giving {4, 0}; the two letters of "sub/AL" give {4, 2} below.
    EXPECT_EQ(all.front().range, (TextRange{4, 0}));

    const auto typed = completer.candidates("sub/AL");
    EXPECT_EQ(offers(typed), (Offers{{"Alpha", "Alpha/"}, {"alps.txt", "alps.txt"}}));
    for (const auto& candidate : typed)
        EXPECT_EQ(candidate.range, (TextRange{4, 2}));

    // A typed dot offers hidden entries.
    EXPECT_EQ(offers(completer.candidates("sub/.")), (Offers{{".al", ".al"}}));
    // Ranges count UTF-16 units: "é" and an emoji before the typed letters.
    makeFolder("work/\u00E9\U0001F600/Alpha");
    // "é" takes one unit, the emoji two and the slash one, so "al" starts at 4. Counted in UTF-8
    // bytes it would start at 2 + 4 + 1 = 7.
    EXPECT_EQ(completer.candidates("\u00E9\U0001F600/al").at(0).range, (TextRange{4, 2}));
}

TEST_F(FilePathCompleterTest, RootAndAbsoluteTexts) {
    const FilePathCompleter completer{folder(), true};
    const auto root = completer.candidates("/");
    EXPECT_FALSE(root.empty());
    // This lists the machine's real root, whose contents vary, so one expected folder is looked
    // for instead of comparing the whole list.
    EXPECT_NE(std::find_if(root.begin(), root.end(), [](const auto& c) { return c.insertText == "tmp/"; }),
              root.end());
    // ".." typed at the root is a prefix, which no entry has.
    EXPECT_TRUE(completer.candidates("/..").empty());
    makeFolder("abs/inner");
    // A text that starts with a slash is not joined to the completer's folder, and the offer still
    // holds just the last component.
    EXPECT_EQ(offers(completer.candidates(temp / "abs/in")), (Offers{{"inner", "inner/"}}));
}

TEST_F(FilePathCompleterTest, FoldersOnlyKeepsFolders) {
    makeFolder("mixed/dir");
    temp.write("mixed/file", "f");
    // One link leads nowhere and the other to a folder, so a completer that followed links would
    // wrongly offer "dirlink" as well.
    std::filesystem::create_symlink(temp / "mixed/nowhere", temp / "mixed/dangling");
    std::filesystem::create_symlink(temp / "mixed/dir", temp / "mixed/dirlink");
    const FilePathCompleter completer{folder("mixed"), false};
    // Information is read without following links: a link is no folder and is left out.
    EXPECT_EQ(offers(completer.candidates("")), (Offers{{"dir", "dir/"}}));
}

// An entry whose information cannot be read stays, without a separator.
TEST_F(FilePathCompleterTest, FoldersOnlyKeepsUnreadableEntriesAsOrdinaryUser) {
    // Root passes over permission bits, so for root the entry's information would be readable and
    // the case would not arise.
    TOVRA_SKIP_AS_ROOT();
    makeFolder("locked/inside");
    // Read permission without search permission lets the names be listed but makes reading an
    // entry's information fail, so "inside" is known by name alone.
    std::filesystem::permissions(temp / "locked", std::filesystem::perms::owner_read);
    const auto list = FilePathCompleter{folder("locked"), false}.candidates("");
    // Given back before the check, because the content of the folder can't be deleted without
    // write and search permission.
    std::filesystem::permissions(temp / "locked", std::filesystem::perms::owner_all);
    EXPECT_EQ(offers(list), (Offers{{"inside", "inside"}}));
}

// A file system other than the local one: the folder "/" lists its entries, whose kinds come from
// readInfo ("package" a folder that is a package, "unreadable" fails).
class ListedFileSystem final : public ReadOnlyFileSystem {
public:
    std::string name() override { return "Listed"; }
    DisposableContainer& disposable() override { return m_disposable; }
    // The path is ignored, so any folder of this file system lists these same five names.
    std::shared_ptr<FileIterator> getChildren(const Path&, const FileData&) override {
        std::vector<File> files;
        for (const char* name : {"dir", "file", "package", "unreadable", ".hidden"})
            files.push_back(get(Path::get(std::string("/") + name)));
        return std::make_shared<SimpleFileIterator>(std::move(files));
    }
    std::shared_ptr<RecursiveFileIterator> walk(const Path&, const FileData&) override {
        throw POSIXErrors::of<EACCES>();
    }
    bool exists(const Path&, const FileData&) override { return true; }
    std::unique_ptr<FileInputStream> openInputStream(const Path&, const FileData&) override {
        throw POSIXErrors::of<EACCES>();
    }
    FileInfo readInfo(const Path& path, const FileData&, FileInfoFields) override {
        const auto name = path.name();
        if (name == "unreadable")
            throw POSIXErrors::of<EACCES>();
        FileInfo info(get(path));
        info.fields = FileInfoFields::stat | FileInfoFields::darwinAttributes;
        // Every readable name but "file" is reported as a folder. "package" therefore has the same
        // mode as "dir", and only the flag set below tells them apart.
        info.mode = static_cast<std::uint16_t>((name == "file" ? S_IFREG : S_IFDIR) | 0755);
        if (name == "package")
            info.flags.insert(FileFlags::isPackage);
        return info;
    }

private:
    LockedDisposableContainer m_disposable;
};

TEST_F(FilePathCompleterTest, OtherFileSystemsAreAskedForEachEntrysKind) {
    const auto listed = std::make_shared<ListedFileSystem>();
    const File root = listed->get(Path::root());
    // A package is a folder without the separator; an unreadable entry stays, bare.
    EXPECT_EQ(
        offers(FilePathCompleter{root, true}.candidates("")),
        (Offers{{"dir", "dir/"}, {"file", "file"}, {"package", "package"}, {"unreadable", "unreadable"}}));
    EXPECT_EQ(offers(FilePathCompleter{root, false}.candidates("")),
              (Offers{{"dir", "dir/"}, {"package", "package"}, {"unreadable", "unreadable"}}));
    EXPECT_EQ(offers(FilePathCompleter{root, false}.candidates("P")), (Offers{{"package", "package"}}));
}

TEST_F(FilePathCompleterTest, OrderIsLengthThenPlainComparison) {
    makeFolder("order");
    for (const char* name : {"abc", "a", "B", "zz", "\u00E9\u00E9"})
        temp.write(std::string("order/") + name, "x");
    // "éé" is two characters though four bytes.
    EXPECT_EQ(
        offers(FilePathCompleter{folder("order"), true}.candidates("")),
        (Offers{{"B", "B"}, {"a", "a"}, {"zz", "zz"}, {"\u00E9\u00E9", "\u00E9\u00E9"}, {"abc", "abc"}}));
}

TEST_F(FilePathCompleterTest, OnlyTheFirstEntriesListedAreExamined) {
    makeFolder("many");
    std::set<std::string> listedFirst;
    for (int i = 0; i < 5000; ++i)
        temp.write("many/f" + std::to_string(i), "");
    // The listing's own order: the first 999 names readdir gives.
    int count = 0;
    // The folder must not change between this listing and the completer's, since the check relies
    // on both seeing the entries in the same order.
    for (const auto& entry : std::filesystem::directory_iterator(temp / "many")) {
        // The count is compared before it is raised, so with a limit of 999 the counts 0 to 998
        // store a name and 999 ends the loop.
        if (count++ == FilePathCompleter::entryLimit)
            break;
        listedFirst.insert(entry.path().filename().string());
    }
    // Every name starts with "f", so the filter removes none and the size of the result equals the
    // number of entries examined.
    const auto list = FilePathCompleter{folder("many"), true}.candidates("f");
    ASSERT_EQ(list.size(), 999u);
    for (const auto& candidate : list)
        EXPECT_TRUE(listedFirst.contains(candidate.displayText)) << candidate.displayText;
}

TEST_F(FilePathCompleterTest, InvalidUtf8NameCompletesUnchanged) {
    makeFolder("bytes");
    // The byte 0xFF never occurs in valid UTF-8, so a name taken through UTF-16 and back would
    // come out changed and no longer name the file.
    const std::string name = "na\xFFme";
    temp.write("bytes/" + name, "x");
    const auto list = FilePathCompleter{folder("bytes"), true}.candidates("na");
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].displayText, name);
    EXPECT_EQ(list[0].insertText, name);
    EXPECT_EQ(list[0].range, (TextRange{0, 2}));
}

TEST_F(FilePathCompleterTest, CompleteDeliversOffTheMainThread) {
    makeFolder("async/one");
    std::mutex mutex;
    std::optional<std::vector<CompletionCandidate>> delivered;
    // Starts as true, so only a callback that really ran on another thread can make the later
    // check pass.
    bool onMain = true;
    // The completer is a temporary that is gone when this statement ends, so a delivery that comes
    // later must not depend on it.
    FilePathCompleter{folder("async"), true}.complete("o", [&](std::vector<CompletionCandidate> list) {
        std::lock_guard lock(mutex);
        onMain = platform::MainQueue::isMainThread();
        delivered = std::move(list);
    });
    // Bounds the wait: if nothing is delivered, the loop ends and the assertion below fails
    // instead of the test hanging.
    const auto deadline = std::chrono::steady_clock::now() + platform::test::waitLimit;
    for (;;) {
        {
            std::lock_guard lock(mutex);
            if (delivered || std::chrono::steady_clock::now() > deadline)
                break;
        }
        // Sleeps outside the inner block, so the mutex is free for the callback to store its list.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    std::lock_guard lock(mutex);
    ASSERT_TRUE(delivered);
    EXPECT_FALSE(onMain);
    EXPECT_EQ(offers(*delivered), (Offers{{"one", "one/"}}));
}

} // namespace
} // namespace tovra
