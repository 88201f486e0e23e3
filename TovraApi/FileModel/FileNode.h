#pragma once

#include "TovraApi/FileModel/FileMetadata.h"
#include "TovraApi/FileModel/FileNodeChildren.h"
#include "TovraApi/FileModel/Path.h"

#include <cstdint>

namespace tovra {

// A node of the in-memory tree of a virtual file system: the metadata of one file or folder, owning its
// children by name. Nodes are values; a node is also the metadata of the file it describes.
//
// Node provides:
//   const FileNodeChildren<Node>& children() const;
//   bool isFolder() const;          walks descend only into folders
//   std::uint64_t index() const;    attached by the tree's owner (0 when it has none); the sorting walk
//                                   orders siblings by it
// MutableFileNode<Node> provides children() for nodes that change.
template <class Node> class FileNode : public virtual FileMetadata {
public:
    // The node at path below this one; names are compared exactly and isFolder is not looked at. The
    // pointer is valid until the tree changes.
    const Node* find(const Path& path) const {
        const Node* current = &self();
        for (const auto& name : path.nonRootComponents()) {
            current = current->children().find(name);
            if (!current)
                return nullptr;
        }
        return current;
    }
    bool contains(const Path& path) const { return find(path) != nullptr; }
    std::uint64_t layoutIndex() const { return 0; }

private:
    const Node& self() const { return static_cast<const Node&>(*this); }
};

} // namespace tovra
