#pragma once

#include "Tovra/FileSystems/DiskUsageNode.h"
#include "Tovra/FileSystems/ForwardingFileSystem.h"

#include <memory>
#include <mutex>
#include <vector>

namespace tovra {

// The files of an analysed folder with the summed size of every analysed folder. Listing, reading and
// changing go to the file system the folder lives on (the underlying one); the view's own files are files
// of this file system at the same paths. Only the analysed folder and what lies below it can be listed.
//
// Deleting and trashing through the view lower the sizes of the folders above the removed item (never
// below zero). A rename inside the analysed tree moves the item's node and its size from the folders above
// the source to those above the target, up to their common folder; a rename out of the tree removes the
// node and lowers the folders above the source. What a copy, move or duplicate writes into the view goes
// past these calls (the copy engine writes to the disk itself): the task has the view measure each item it
// wrote again afterwards (recount). Whoever changes a folder the view lists (a task through another
// folder, another program), its watcher sees it: a watch of the view measures what changed again before
// its handler hears of it. Every read and change of the tree holds the view's recursive lock; the disk is
// read without it.
class DiskUsageFileSystem final : public ForwardingFileSystem {
public:
    DiskUsageFileSystem(File underlyingRoot, DiskUsageNode tree);
    ~DiskUsageFileSystem() override;

    // The views alive now whose analysed tree holds path of fileSystem (the file system a view lists): a
    // write made there past every view (into a pane's plain folder the view also lists) is measured again
    // through each of them.
    static std::vector<std::shared_ptr<DiskUsageFileSystem>> viewsHolding(const FileSystem& fileSystem,
                                                                          const Path& path);

    // The node's size at path; none without a node or with an unknown size.
    std::optional<std::int64_t> treeSize(const Path& path) const;
    // The folders at or below path that the analysis could not read (0 without a node).
    std::int64_t unreadableFolders(const Path& path) const;
    // The analysed folder or a path below it (every path when "/" was analysed).
    bool isInside(const Path& path) const;
    // Measures the item at path again, as the analysis would, after something was written there, moved
    // there or taken away: its folder's sum becomes that of the files in it and of its folders (those
    // without a node, the item's own among them, are walked), and the folders above follow by the
    // difference. Reads the disk: never on the main thread.
    void recount(const Path& path);
    // Measures the folder's own files and its folders without a node again, as recount does for an item
    // in it. Reads the disk: never on the main thread.
    void recountFolder(const Path& folder);

    std::string name() override { return "Disk Usage"; }
    // A file of the view that carries no data.
    File get(const Path& path) override;
    // Outside the analysed folder: a listing whose next() throws GenericErrors::unsupported().
    std::shared_ptr<FileIterator> getChildren(const Path& path, const FileData& data) override;
    std::shared_ptr<RecursiveFileIterator> walk(const Path& path, const FileData& data) override;
    void moveToTrash(const Path& path, const FileData& data) override;
    void delete_(const Path& path, const FileData& data) override;
    void rename(const Path& path, const FileData& data, const Path& target) override;
    void renameWithoutReplacing(const Path& path, const FileData& data, const Path& target) override;
    // A new folder is an empty analysed one.
    void makeFolder(const Path& path, const FileData& data, std::uint16_t mode) override;
    // The underlying information as a file of this view; a folder asked for its size gets the tree's when
    // the tree has it, and -1 when the analysis could not read it (so it sorts apart from empty folders).
    FileInfo readInfo(const Path& path, const FileData& data, FileInfoFields fields) override;
    // The underlying watch, whose every event inside the analysed folder is first measured again (the
    // folder watched for a folder's change, the item for an item's), off the main thread; the handler
    // then gets the event on that thread.
    std::shared_ptr<FileWatcher> watch(const Path& path, FileWatchMode mode,
                                       FileWatchHandler handler) override;

private:
    // The size to take off when the item at path goes: the tree's, else the file's own; -1 when unknown.
    std::int64_t sizeOf(const Path& path);
    // Lowers every node from path's parent up to (not including) stop, or up to the root without stop.
    void subtract(std::int64_t size, const Path& path, const std::optional<Path>& stop);
    void add(std::int64_t size, const Path& path, const Path& stop);
    // Changes the count of unreadable folders of the same nodes as subtract.
    void countUnreadable(std::int64_t change, const Path& path, const std::optional<Path>& stop);
    void renamed(const Path& path, const Path& target, std::int64_t size);
    // The node of a folder read from the disk: the sum of the sizes below it, its folders as children; an
    // unreadable folder (or one read in part) has an unknown size and counts itself unreadable.
    DiskUsageNode measure(const Path& folder);
    // The folder's sum measured again; item, when given, is walked afresh even where it has a node.
    void measureAgain(const Path& folder, const std::optional<Path>& item);
    // Changes the size (where known) and the unreadable count of every node above path, by the amounts.
    void adjustAbove(const Path& path, std::int64_t size, std::int64_t unreadable);

    DiskUsageNode m_tree;
    mutable std::recursive_mutex m_mutex;
};

} // namespace tovra
