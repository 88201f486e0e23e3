/*
 * Exercises the empty, flattening and URL file systems and the sandbox access check, through the
 * same File calls that other code makes. A table of named operations is run against a file, and
 * the error of each is kept under its name, so a test can compare the whole map or look up single
 * entries. These calls really run, so a file that accepts them is changed on disk. The flattening
 * tests share a fixture that builds a small tree in a temporary folder and a view over three of
 * its files; the other tests need no fixture.
 */
#include "TempFolder.h"
#include "Tovra/FileSystems/EmptyFileSystem.h"
#include "Tovra/FileSystems/FlattenFileSystem.h"
#include "Tovra/FileSystems/LocalFileSystemImpl.h"
#include "Tovra/FileSystems/SandboxBookmarkManager.h"
#include "Tovra/FileSystems/StoredFilePointer.h"
#include "Tovra/FileSystems/URLFileSystem.h"
#include "Tovra/Shell/ExtensionList.h"
#include "TovraApi/Errors/GenericErrors.h"
#include "TovraApi/Errors/POSIXErrors.h"
#include "TovraApi/FileModel/FileInputStream.h"

#include <QXmlStreamReader>
#include <functional>
#include <gtest/gtest.h>

namespace tovra {
namespace {

using Kind = RecursiveFileIteratorEntry::Kind;
using test::readFile;
using test::TempFolder;

// What block throws; none when it succeeds.
std::optional<TovraError> errorOf(const std::function<void()>& block) {
    return attempt(block);
}

const TovraError& unsupported() {
    return GenericErrors::unsupported();
}
const TovraError& enoent() {
    return POSIXErrors::of<ENOENT>();
}

// The operations every file system has, each on file, for tables of what a file system refuses.
struct Operation {
    // The key under which outcomes() files the result. Tests look it up with at(), which throws on
    // a name that is not in the table.
    const char* name;
    std::function<void(const File&)> call;
};
const std::vector<Operation>& operations() {
    // Built once, on the first call. The order is the order of execution: on a file that accepts
    // everything, the calls after "delete" and "rename" would already meet a path that is gone.
    static const std::vector<Operation> all = {
        {"readSymbolicLink", [](const File& f) { f.readSymbolicLink(); }},
        {"makeFolder", [](const File& f) { f.makeFolder(0755); }},
        {"makeSymbolicLink", [](const File& f) { f.makeSymbolicLink("x", 0755); }},
        {"moveToTrash", [](const File& f) { f.moveToTrash(); }},
        {"delete", [](const File& f) { f.delete_(); }},
        {"rename", [](const File& f) { f.rename(Path::get("/elsewhere")); }},
        {"openInputStream", [](const File& f) { f.openInputStream(); }},
        {"openOutputStream", [](const File& f) { f.openOutputStream(FileOutputStreamFlags::create, 0644); }},
        {"readInfo", [](const File& f) { f.readInfo(FileInfoFields::stat); }},
        {"writeAttributes", [](const File& f) { f.writeAttributes({FileAttribute::dateModified(1)}); }},
        {"watch",
         [](const File& f) { f.watch(FileWatchMode::folder, [](FileWatcher&, const FileWatcherEvent&) {}); }},
    };
    return all;
}

// The error each operation gives on file; none for those that succeed.
std::map<std::string, std::optional<TovraError>> outcomes(const File& file) {
    std::map<std::string, std::optional<TovraError>> result;
    // Successes get an entry too, holding nullopt, so a lookup tells "succeeded" from "not in the
    // table".
    for (const auto& operation : operations())
        result[operation.name] = errorOf([&] { operation.call(file); });
    return result;
}

// Takes the bytes one for one, zeros included, without decoding them.
std::string text(const std::vector<std::uint8_t>& data) {
    return std::string(data.begin(), data.end());
}

TEST(EmptyFileSystemTest, HoldsNothingAndRefusesEverything) {
    const auto& fs = EmptyFileSystem::shared();
    EXPECT_EQ(fs, EmptyFileSystem::shared());
    EXPECT_EQ(fs->name(), "Empty");
    EXPECT_EQ(fs->provider(), nullptr);
    EXPECT_FALSE(fs->isLocal());
    EXPECT_EQ(fs->xattrs(), nullptr);
    for (const auto feature :
         {FileSystemFeature::writeAccess, FileSystemFeature::dateAdded, FileSystemFeature::moveToTrash})
        EXPECT_FALSE(fs->supports(feature));
    EXPECT_EQ(fs->root().path(), Path::root());

    const File file = fs->get(Path::get("/any/where"));
    EXPECT_FALSE(file.exists());
    // An empty listing ends at once instead of throwing, even though the folder does not exist;
    // the same goes for the walk below.
    EXPECT_EQ(file.getChildren()->next(), std::nullopt);
    EXPECT_EQ(fs->root().walk()->next(), std::nullopt);
    // The whole map is compared, so an operation added to the table needs a row here as well.
    // Opening or reading information reports a missing file, and this holds for openOutputStream
    // even with the create flag; the rest are refused as unsupported.
    const std::map<std::string, std::optional<TovraError>> expected = {
        {"readSymbolicLink", unsupported()},
        {"makeFolder", unsupported()},
        {"makeSymbolicLink", unsupported()},
        {"moveToTrash", unsupported()},
        {"delete", unsupported()},
        {"rename", unsupported()},
        {"openInputStream", enoent()},
        {"openOutputStream", enoent()},
        {"readInfo", enoent()},
        {"writeAttributes", unsupported()},
        {"watch", unsupported()},
    };
    EXPECT_EQ(outcomes(file), expected);
    // Nothing to compare: the test fails here only if the call throws.
    fs->flush(true);
}

struct FlattenFileSystemTest : testing::Test {
    // Declared first because the initializer of local uses it; it is also destroyed last, after
    // the file systems that work inside it.
    TempFolder tmp;
    std::shared_ptr<LocalFileSystemImpl> local =
        std::make_shared<LocalFileSystemImpl>(Path::get(tmp / "caches"), LocalFileSystemImpl::Options{});
    std::shared_ptr<FlattenFileSystem> view;
    // The files in the order the view has to show them: 0 is x/a.txt, 1 is y/a.txt, 2 is y/b.
    // Tests rely on these positions.
    std::vector<File> listed;

    void SetUp() override {
        // Two files share the name a.txt but differ in content, so a test can tell which of them
        // an operation touched.
        tmp.write("tree/x/a.txt", "from x");
        tmp.write("tree/y/a.txt", "from y");
        tmp.write("tree/y/b", "b");
        for (const char* name : {"tree/x/a.txt", "tree/y/a.txt", "tree/y/b"})
            listed.push_back(local->get(Path::get(tmp / name)));
        // Comes last, since the view is given the filled list. Its root is the folder above x and
        // y, not a folder of its own making.
        view = std::make_shared<FlattenFileSystem>(local->get(Path::get(tmp / "tree")), listed);
    }
};

TEST_F(FlattenFileSystemTest, ListsAndWalksTheCollectedFilesAsTheyAre) {
    EXPECT_EQ(view->name(), "Flatten");
    EXPECT_EQ(view->provider(), nullptr);
    EXPECT_EQ(view->underlyingFileSystem(), local);
    EXPECT_TRUE(view->isVirtual());
    EXPECT_TRUE(view->isLocal());
    // Supported by the view as a whole, although files that belong to the view itself refuse the
    // operation.
    EXPECT_TRUE(view->supports(FileSystemFeature::moveToTrash));
    EXPECT_FALSE(view->supports(FileSystemFeature::dateAdded));

    const File root = view->root();
    EXPECT_EQ(root.fileSystem(), view);
    EXPECT_EQ(root.path(), Path::get(tmp / "tree"));
    // Whatever is listed, the same files, in order, on the local file system.
    for (const File& folder : {root, view->get(Path::get("/somewhere/else"))})
        EXPECT_EQ(folder.getChildren()->toArray(0), listed);
    // Both a.txt files are kept: entries are told apart by path, not by name.
    EXPECT_NE(listed[0].path(), listed[1].path());
    EXPECT_EQ(listed[0].path().name(), listed[1].path().name());

    // Five entries in all: the root, the three files, then the root again in post order. The
    // folders x and y never appear, as the walk follows the list and not the disk.
    std::vector<RecursiveFileIteratorEntry> expected = {RecursiveFileIteratorEntry::folder(root)};
    for (const File& file : listed)
        expected.push_back(RecursiveFileIteratorEntry::file(file));
    expected.push_back(RecursiveFileIteratorEntry::folderPostOrder(root));
    auto walk = root.walk();
    EXPECT_EQ(walk->toArray(), expected);
    // An exhausted walk keeps answering with nullopt.
    EXPECT_EQ(walk->next(), std::nullopt);
}

TEST_F(FlattenFileSystemTest, ItsOwnFilesAreReadUnderneathAndCannotBeChanged) {
    // A path the view does not list, and the view's root: files of the view.
    tmp.write("tree/z/unlisted", "unlisted");
    for (const File& own : {view->get(Path::get(tmp / "tree/z/unlisted")), view->root()}) {
        SCOPED_TRACE(own.path().rawValue());
        EXPECT_EQ(own.fileSystem(), view);
        EXPECT_TRUE(own.exists());
        const FileInfo info = own.readInfo(FileInfoFields::stat);
        // The information names a file of the view, whereas for a listed path it names the local
        // one.
        EXPECT_EQ(info.file.fileSystem(), view);

        // Delete, rename and the rest are really attempted on these paths; the checks after the
        // loop depend on each having been refused.
        const auto results = outcomes(own);
        for (const char* refused : {"makeFolder", "makeSymbolicLink", "moveToTrash", "delete", "rename",
                                    "openOutputStream", "watch"})
            EXPECT_EQ(results.at(refused), unsupported()) << refused;
        // Attribute writes pass through and succeed, while opening the same file for writing is
        // refused. The results of readSymbolicLink and openInputStream are not checked here.
        for (const char* forwarded : {"readInfo", "writeAttributes"})
            EXPECT_EQ(results.at(forwarded), std::nullopt) << forwarded;
    }
    // Read once through the view and once from disk, after the refused delete, rename and open for
    // writing, to show that the content survived.
    EXPECT_EQ(text(view->get(Path::get(tmp / "tree/z/unlisted")).readData()), "unlisted");
    EXPECT_EQ(readFile(tmp / "tree/z/unlisted"), "unlisted");
    EXPECT_TRUE(std::filesystem::is_directory(tmp / "tree"));
    view->flush(false);
}

// What is written into the view's own folders lands underneath, where the view never shows it; its rows
// and folders elsewhere take writes.
TEST_F(FlattenFileSystemTest, ItsOwnFoldersAreTheOnesWritesGoUnseenInto) {
    struct Case {
        File folder;
        bool own;
    };
    // Nothing in this test creates tree/z, so the answer does not depend on the folder existing. A
    // listed path is not an own folder, whether the File is built directly on the view or obtained
    // from get(). The last row has the same path as the first but lies on the local file system,
    // so the path alone does not decide.
    const Case cases[] = {
        {view->root(), true},
        {view->get(Path::get(tmp / "tree/z")), true},
        {File(view, Path::get(tmp / "tree/y/a.txt"), nullptr), false},
        {view->get(Path::get(tmp / "tree/y/a.txt")), false},
        {view->root().resolveTypedText(tmp / "elsewhere"), false},
        {local->get(Path::get(tmp / "tree")), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isFlattenViewFolder(c.folder), c.own) << c.folder.path().rawValue();
}

TEST_F(FlattenFileSystemTest, ListedFilesStayFilesOfTheUnderlyingFileSystemWhereverTheyAreReached) {
    const Path listedPath = Path::get(tmp / "tree/y/a.txt");
    // From the listing, through the view's readInfo (as a pane reads its rows), and by path.
    const File row = view->root().getChildren()->toArray(0)[1];
    // The row's data is handed back to the view along with its path; the check further down passes
    // null data for the same path and is answered too.
    const File read = view->readInfo(row.path(), row.data(), FileInfoFields::stat).file;
    const File byPath = view->get(listedPath);
    for (const File& file : {row, read, byPath}) {
        EXPECT_EQ(file.fileSystem(), local);
        EXPECT_EQ(file.path(), listedPath);
    }
    // "from y" is 6 bytes long.
    EXPECT_EQ(view->readInfo(listedPath, nullptr, FileInfoFields::stat).size, 6);
    // Even a file of the view made at a listed path acts on that file alone.
    const File made(view, listedPath, nullptr);
    // A single file entry, with no folder before or after it, and it belongs to the local file
    // system.
    EXPECT_EQ(made.walk()->toArray(), std::vector{RecursiveFileIteratorEntry::file(local->get(listedPath))});
    // Has to follow the checks above, which need the file at its listed path. The rename happens
    // on disk, but the view's list does not take up the new name.
    made.rename(Path::get(tmp / "tree/y/renamed.txt"));
    EXPECT_EQ(readFile(tmp / "tree/y/renamed.txt"), "from y");
    File(view, Path::get(tmp / "tree/y/b"), nullptr).delete_();
    EXPECT_FALSE(std::filesystem::exists(tmp / "tree/y/b"));
    // The namesake in the other folder is untouched.
    EXPECT_EQ(readFile(tmp / "tree/x/a.txt"), "from x");
    // The new name is not listed: it is the view's own again.
    EXPECT_EQ(errorOf([&] { File(view, Path::get(tmp / "tree/y/renamed.txt"), nullptr).delete_(); }),
              unsupported());
    EXPECT_EQ(readFile(tmp / "tree/y/renamed.txt"), "from y");
}
TEST(URLFileSystemTest, ReadsAsAnItemDocumentThatParsesBackToTheAddress) {
    // Holds characters that are special in XML. Each & must come out as &amp;, while <y> is
    // already percent-encoded by the URL as %3Cy%3E and needs no XML escape.
    const QUrl address("https://example.org/search?q=a&lang=en&x=<y>#part");
    const File file = URLFileSystem::shared()->file(address, Path::get("/link.webloc"));
    const std::string document = text(file.readData());
    EXPECT_EQ(document, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                        "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                        "<plist version=\"1.0\">\n"
                        "<dict>\n"
                        "\t<key>URL</key>\n"
                        "\t<string>https://example.org/search?q=a&amp;lang=en&amp;x=%3Cy%3E#part</string>\n"
                        "</dict>\n"
                        "</plist>");

    QXmlStreamReader reader(QByteArray::fromStdString(document));
    QString key, value;
    // atEnd() is also true after a parse error, so malformed text ends the loop too; hasError()
    // below tells the two apart.
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        // readElementText() reads up to the matching end tag, so the next readNext() goes on
        // behind it. The plist and dict elements match neither branch and are simply entered.
        if (reader.name() == QLatin1String("key"))
            key = reader.readElementText();
        else if (reader.name() == QLatin1String("string"))
            value = reader.readElementText();
    }
    EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString();
    EXPECT_EQ(key, "URL");
    EXPECT_EQ(QUrl(value), address);
}

TEST(URLFileSystemTest, OperationsAndInformation) {
    const auto& fs = URLFileSystem::shared();
    EXPECT_EQ(fs, URLFileSystem::shared());
    EXPECT_EQ(fs->name(), "URL");
    EXPECT_FALSE(fs->isLocal());
    EXPECT_FALSE(fs->supports(FileSystemFeature::writeAccess));
    // Both files have the same path. Only the attached address differs, and that decides whether
    // the file exists and can be read.
    const File withUrl = fs->file(QUrl("https://example.org"), Path::get("/link.webloc"));
    const File withoutUrl = fs->get(Path::get("/link.webloc"));

    EXPECT_TRUE(fs->root().exists());
    EXPECT_TRUE(withUrl.exists());
    EXPECT_FALSE(withoutUrl.exists());
    // Answers "not a link" without an error, unlike the empty file system, which throws for this
    // call.
    EXPECT_EQ(withUrl.readSymbolicLink(), std::nullopt);
    EXPECT_EQ(withUrl.getChildren()->next(), std::nullopt);
    EXPECT_EQ(fs->root().walk()->next(), std::nullopt);
    EXPECT_EQ(errorOf([&] { withoutUrl.openInputStream(); }), POSIXErrors::of<EIO>());

    const auto results = outcomes(withUrl);
    for (const char* refused : {"makeFolder", "makeSymbolicLink", "moveToTrash", "delete", "rename",
                                "openOutputStream", "writeAttributes", "watch"})
        EXPECT_EQ(results.at(refused), unsupported()) << refused;

    // Asking for what cannot be supplied does not throw: the fields set of the result comes back
    // empty, so callers have to check it before using a value.
    const FileInfo sized = withoutUrl.readInfo(FileInfoFields::stat);
    EXPECT_TRUE(sized.fields.isEmpty());
    // Of the two fields asked for, only the icon is filled in; the size is left out even when
    // there is an address.
    const FileInfo icon = withUrl.readInfo(FileInfoFields::icon | FileInfoFields::size);
    EXPECT_EQ(icon.fields, FileInfoFields::icon);
    EXPECT_EQ(icon.icon, Icon::themeName("text-html"));
}

TEST(URLFileSystemTest, ProviderStoresTheAddress) {
    const auto provider = URLFileSystem::shared()->provider();
    EXPECT_EQ(provider->id(), "core.url");
    const QUrl address("https://example.org/a%20b?x=1&y=2");
    const auto stored =
        provider->serialize(URLFileSystem::shared()->file(address, Path::get("/link.webloc")));
    ASSERT_TRUE(stored);
    // Found again among the registered providers by its id.
    const auto local = std::make_shared<LocalFileSystemImpl>(Path::root(), LocalFileSystemImpl::Options{});
    // The local provider stands first in the list, so the right one is found only by matching the
    // id.
    const StoredFilePointer pointer("core.url", *stored, Path::get("/link.webloc"),
                                    std::make_shared<ExtensionList>(std::vector<std::shared_ptr<Extension>>{
                                        local->provider(), provider}));
    EXPECT_FALSE(pointer.isLocal());
    const auto restored = pointer.deserialize();
    ASSERT_TRUE(restored);
    // The original path is not restored: /link.webloc becomes /URL, and only the address survives
    // the round trip.
    EXPECT_EQ(restored->path(), Path::get("/URL"));
    EXPECT_EQ(restored->fileSystem(), URLFileSystem::shared());
    // The address travels in the file's data. The cast gives null for data of another type, and
    // the assertion stops the test before the pointer is used.
    const auto* metadata = dynamic_cast<const UrlMetadata*>(restored->data().get());
    ASSERT_NE(metadata, nullptr);
    EXPECT_EQ(metadata->url(), address);

    // Without an address there is nothing to store, so the result is empty.
    EXPECT_FALSE(provider->serialize(URLFileSystem::shared()->get(Path::get("/link.webloc"))));
    // A space in the host and %zz, which is not a valid percent escape. Such bytes, like no bytes
    // at all, give an empty result and no exception.
    const std::string broken = "http://exa mple.org/%zz";
    EXPECT_FALSE(provider->deserialize(std::vector<std::uint8_t>(broken.begin(), broken.end())));
    EXPECT_FALSE(provider->deserialize({}));
}

TEST(SandboxBookmarkManagerTest, AccessIsWhetherThePathCanBeRead) {
    TempFolder tmp;
    EXPECT_TRUE(SandboxBookmarkManager::shared().ensureAccess(Path::root()));
    EXPECT_TRUE(SandboxBookmarkManager::shared().ensureAccess(Path::get(tmp.path())));
    // The parent folder is readable, but the path itself has to exist.
    EXPECT_FALSE(SandboxBookmarkManager::shared().ensureAccess(Path::get(tmp / "missing")));
}

} // namespace
} // namespace tovra
