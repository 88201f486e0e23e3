/*
 * Drives file-node trees, the iterators that walk them, path appending and second timestamps
 * against small hand-built examples. The tree tests tag their nodes, so a lookup by path shows
 * both whether a node exists and how it came to be there. The walk fixture shares one tree and one
 * test file system: a test fills the tree first, then turns each walk into readable "kind path"
 * strings and compares those. Iterators get their node on construction, so some tests change the
 * tree afterwards to show that a walk does not notice.
 */
#include "Platform/Log/Log.h"
#include "TovraApi/FileModel/FileNodeIterator.h"
#include "TovraApi/FileModel/FileNodeRecursiveIterator.h"
#include "TovraApi/FileModel/SortingFileNodeRecursiveIterator.h"
#include "TovraApi/FileModel/Timestamp.h"
#include "TovraApi/tests/support/TestFileSystem.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace tovra {
namespace {

using test::TestFileSystem;

// A node that says where it came from: makeFolder() names the node it was called on.
struct Node final : MutableFileNode<Node> {
    std::string tag;
    bool folder = true;
    // Returned by index(), which gives the sorting walk its order; nodes that do not set it share
    // 0.
    std::uint64_t order = 0;

    static Node named(std::string tag, bool folder = true, std::uint64_t order = 0) {
        Node node;
        node.tag = std::move(tag);
        node.folder = folder;
        node.order = order;
        return node;
    }

    bool isFolder() const { return folder; }
    std::uint64_t index() const { return order; }
    // The parent's tag becomes part of the new one, so nested folders record the chain: under
    // "root" comes "made by root", then "made by made by root".
    Node makeFolder() const { return named("made by " + tag); }
};

// A missing node gives "-", which lets presence and absence be checked with the same string
// comparison. No test node may therefore be tagged "-".
std::string tagAt(const Node& root, const char* path) {
    const Node* found = root.find(Path::get(path));
    return found ? found->tag : "-";
}

TEST(FileNodeTest, InsertMakesMissingFoldersAndFindsExactNames) {
    Node root = Node::named("root");
    // Neither /a nor /a/b exists yet. Each is made by calling makeFolder() on the node above it,
    // so /a/b carries the tag derived from /a's, not from the root's.
    root.insert(Path::get("/a/b/c"), Node::named("c", false));
    EXPECT_EQ(tagAt(root, "/"), "root");
    EXPECT_EQ(tagAt(root, "/a"), "made by root");
    EXPECT_EQ(tagAt(root, "/a/b"), "made by made by root");
    EXPECT_EQ(tagAt(root, "/a/b/c"), "c");
    // Lookup is case sensitive: /a exists, /A does not.
    EXPECT_EQ(tagAt(root, "/A"), "-");
    EXPECT_TRUE(root.contains(Path::get("/a/b")));
    EXPECT_FALSE(root.contains(Path::get("/a/x")));
    EXPECT_EQ(root.layoutIndex(), 0u);

    // A folder's own entry arriving after its contents keeps them and brings its metadata.
    root.insert(Path::get("/a"), Node::named("a"));
    EXPECT_EQ(tagAt(root, "/a"), "a");
    EXPECT_EQ(tagAt(root, "/a/b/c"), "c");

    // A node with children replaces the subtree.
    Node replacement = Node::named("a2");
    replacement.insert(Path::get("/x"), Node::named("x", false));
    root.insert(Path::get("/a"), replacement);
    EXPECT_EQ(tagAt(root, "/a/x"), "x");
    EXPECT_EQ(tagAt(root, "/a/b"), "-");

    // Whatever stands on the way is descended into.
    root.insert(Path::get("/f"), Node::named("f", false));
    // The node at /f has folder set to false, yet insertion does not check that and gives it a
    // child.
    root.insert(Path::get("/f/g"), Node::named("g", false));
    EXPECT_EQ(tagAt(root, "/f/g"), "g");

    // At the root even a childless node replaces everything, unlike the childless node inserted at
    // /a above, which kept the contents already there.
    root.insert(Path::root(), Node::named("new root"));
    EXPECT_EQ(tagAt(root, "/"), "new root");
    EXPECT_EQ(tagAt(root, "/a"), "-");
}

TEST(FileNodeTest, RemoveAndModifyLeaveMissingPathsAlone) {
    Node root = Node::named("root");
    root.insert(Path::get("/a/b/c"), Node::named("c", false));
    // Taken before the changes below and compared after them, to show that a copy keeps its own
    // subtree under both remove() and modify().
    const Node before = root;

    // Removing the root, or a path whose parents are missing, changes nothing and does not throw.
    root.remove(Path::root());
    root.remove(Path::get("/x/y"));
    EXPECT_EQ(tagAt(root, "/a/b/c"), "c");
    root.remove(Path::get("/a/b/c"));
    EXPECT_EQ(tagAt(root, "/a/b/c"), "-");
    // Taking out the last child leaves the emptied folder in place; removal does not prune
    // upwards.
    EXPECT_EQ(tagAt(root, "/a/b"), "made by made by root");
    EXPECT_TRUE(root.find(Path::get("/a/b"))->children().empty());
    EXPECT_EQ(tagAt(before, "/a/b/c"), "c") << "copies do not share changes";

    int calls = 0;
    // The callback does not run for a missing path, so modify() cannot be used to create a node.
    root.modify(Path::get("/missing"), [&](Node&) { ++calls; });
    EXPECT_EQ(calls, 0);
    root.modify(Path::root(), [&](Node& node) {
        ++calls;
        node.tag = "changed root";
    });
    root.modify(Path::get("/a/b"), [](Node& node) { node.tag = "changed b"; });
    // One call comes from the root; the callback for /a/b does not touch the counter.
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(tagAt(root, "/"), "changed root");
    EXPECT_EQ(tagAt(root, "/a/b"), "changed b");
    EXPECT_EQ(tagAt(before, "/a/b"), "made by made by root");
}

class FileNodeWalkTest : public testing::Test {
protected:
    // Walks node as if it stood at path and gives one "kind path" string per entry. The tag check
    // looks the entry up in the fixture's tree, so node must be the one that tree holds at path; a
    // subtree passed with another path would fail there.
    template <class Iterator> std::vector<std::string> entries(const Node& node, const char* path) {
        Iterator walk(fileSystem, Path::get(path), node);
        std::vector<std::string> result;
        for (const auto& entry : walk.toArray()) {
            // Indexed by the numeric value of the entry's kind, so the order of these words has to
            // follow the enumerators.
            const char* kinds[] = {"file", "folder", "post", "folderError", "error"};
            result.push_back(std::string(kinds[static_cast<int>(entry.kind())]) + " " +
                             entry.file()->path().rawValue());
            EXPECT_EQ(dynamic_cast<const Node*>(entry.file()->data().get())->tag,
                      tagAt(tree, entry.file()->path().rawValue().c_str()));
        }
        return result;
    }

    std::shared_ptr<TestFileSystem> fileSystem = TestFileSystem::make();
    Node tree = Node::named("root");
};

TEST_F(FileNodeWalkTest, WalksDepthFirstWithPostOrderEntries) {
    // /b is made on the way with order 0; the modify() below gives it 5 without disturbing its
    // child.
    tree.insert(Path::get("/b/y"), Node::named("y", false, 1));
    tree.insert(Path::get("/a"), Node::named("a", false, 3));
    tree.insert(Path::get("/c"), Node::named("c", true, 2));
    tree.modify(Path::get("/b"), [](Node& node) { node.order = 5; });

    using Names = std::vector<std::string>;
    // The plain walk goes by name: a, b, c. A folder appears twice, before its contents and as
    // "post" after them, even when it is empty like /c.
    EXPECT_EQ(entries<FileNodeRecursiveIterator<Node>>(tree, "/"),
              (Names{"folder /", "file /a", "folder /b", "file /b/y", "post /b", "folder /c", "post /c",
                     "post /"}));
    // Siblings now go by index(): c has 2, a has 3, b has 5. The depth-first shape and the post
    // entries stay the same.
    EXPECT_EQ(entries<SortingFileNodeRecursiveIterator<Node>>(tree, "/"),
              (Names{"folder /", "folder /c", "post /c", "file /a", "folder /b", "file /b/y", "post /b",
                     "post /"}));
    // A walk that starts on a file yields that file alone, with no post entry.
    EXPECT_EQ(entries<FileNodeRecursiveIterator<Node>>(*tree.find(Path::get("/a")), "/a"),
              (Names{"file /a"}));
}

TEST_F(FileNodeWalkTest, IteratorsKeepTheTreeAsItWasAndNameChildrenAsTheyAre) {
    tree.insert(Path::get("/d/~"), Node::named("~", false));
    tree.insert(Path::get("/d/x"), Node::named("x", false));
    // Both iterators are built before the tree changes below, so they must still show x and must
    // not show late.
    FileNodeIterator<Node> listing(fileSystem, Path::get("/d"), *tree.find(Path::get("/d")));
    FileNodeRecursiveIterator<Node> walk(fileSystem, Path::get("/d"), *tree.find(Path::get("/d")));
    tree.insert(Path::get("/d/late"), Node::named("late", false));
    tree.remove(Path::get("/d/x"));

    std::vector<std::string> listed;
    for (const auto& file : listing.toArray(0)) {
        listed.push_back(file.path().rawValue());
        EXPECT_EQ(file.fileSystem(), fileSystem);
    }
    // Names go by character value, where x comes before ~. The name ~ stays a plain child name and
    // is not expanded to a home folder.
    EXPECT_EQ(listed, (std::vector<std::string>{"/d/x", "/d/~"}));
    EXPECT_EQ(walk.toArray().size(), 4u); // folder, x, ~, post
}

TEST_F(FileNodeWalkTest, NamesNoPathCanHoldAreSkippedWithALoggedLine) {
    tree.insert(Path::get("/d/ok"), Node::named("ok", false));
    // The names go straight into the child map because a Path could not carry them there.
    tree.modify(Path::get("/d"), [](Node& folder) {
        for (const char* bad : {"..", "", "a/b", "."})
            folder.children().insertOrAssign(bad, Node::named("bad"));
    });
    // Has to exist before the walks run, since the lines are logged while walking.
    platform::ScopedLogCapture capture;
    using Names = std::vector<std::string>;
    for (const auto& walked : {entries<FileNodeRecursiveIterator<Node>>(tree, "/"),
                               entries<SortingFileNodeRecursiveIterator<Node>>(tree, "/")})
        EXPECT_EQ(walked, (Names{"folder /", "folder /d", "file /d/ok", "post /d", "post /"}));
    // Four bad names in each of two walks make eight lines.
    EXPECT_EQ(capture.sink().texts().size(), 8u);
    EXPECT_TRUE(capture.sink().contains("Skipped an entry of /d whose name cannot be a file name: \"a/b\""));
}

TEST(PathAppendingComponentTest, TakesTheNameAsItIs) {
    EXPECT_EQ(Path::root().appendingComponent("~").rawValue(), "/~");
    EXPECT_EQ(Path::get("/d").appendingComponent("~x").rawValue(), "/d/~x");
    EXPECT_EQ(Path::get("/d").appendingComponent("a b").rawValue(), "/d/a b");
    // The last name is given its length of 3 because a string_view made from the bare literal
    // would stop at the NUL and test the valid name "a".
    for (const std::string_view bad : {std::string_view(""), std::string_view("."), std::string_view(".."),
                                       std::string_view("a/b"), std::string_view("a\0b", 3)})
        EXPECT_THROW(Path::get("/d").appendingComponent(bad), TovraError) << bad;
}

TEST(TimestampTest, TruncatesTowardZero) {
    using namespace std::chrono;
    EXPECT_EQ(timestamp(system_clock::time_point(milliseconds(1900))), 1);
    // -1.5 seconds becomes -1, where rounding down would give -2.
    EXPECT_EQ(timestamp(system_clock::time_point(milliseconds(-1500))), -1);
    EXPECT_EQ(timestamp(timespec{1, 900'000'000}), 1);
    // A timespec counts its nanoseconds forward from the seconds, so this is -2 + 0.5 = -1.5 and
    // must give -1. With no nanoseconds, as in the next case, -2 is exact and stays.
    EXPECT_EQ(timestamp(timespec{-2, 500'000'000}), -1);
    EXPECT_EQ(timestamp(timespec{-2, 0}), -2);
}

} // namespace
} // namespace tovra
