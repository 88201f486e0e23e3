#pragma once

#include "TovraApi/FileModel/MutableFileNode.h"

#include <cstdint>

namespace tovra {

// One node of a disk-usage tree, addressed by absolute path from the root ("/"): for a folder the sum of
// the sizes found below it, for a file its size. A negative size means the size is unknown.
class DiskUsageNode final : public MutableFileNode<DiskUsageNode> {
public:
    DiskUsageNode() = default;
    explicit DiskUsageNode(std::int64_t size) : size(size) {}

    std::int64_t size = 0;
    // The folders at or below this one that could not be read: the size leaves them out. An unreadable
    // folder's own size is unknown (negative).
    std::int64_t unreadableFolders = 0;

    bool isFolder() const { return true; }
    std::uint64_t index() const { return 0; }
    DiskUsageNode makeFolder() const { return DiskUsageNode(0); }

    // The tree of an analysed folder: its node at its path, and above it every folder up to the root with
    // one child and the same size.
    static DiskUsageNode tree(const Path& analysed, DiskUsageNode node) {
        const std::int64_t size = node.size;
        const std::int64_t unreadable = node.unreadableFolders;
        DiskUsageNode root(size);
        root.unreadableFolders = unreadable;
        if (analysed.isRoot())
            return node;
        DiskUsageNode* current = &root;
        const auto names = analysed.nonRootComponents();
        for (std::size_t i = 0; i + 1 < names.size(); ++i) {
            DiskUsageNode above(size);
            above.unreadableFolders = unreadable;
            current->children().insertOrAssign(names[i], std::move(above));
            current = current->children().findMutable(names[i]);
        }
        current->children().insertOrAssign(names.back(), std::move(node));
        return root;
    }
};

} // namespace tovra
