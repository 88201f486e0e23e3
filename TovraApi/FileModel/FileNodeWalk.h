#pragma once

#include "Platform/Log/Log.h"
#include "TovraApi/FileModel/File.h"
#include "TovraApi/FileModel/FileNodeChildren.h"
#include "TovraApi/FileModel/RecursiveFileIterator.h"

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tovra {

class FileSystem;

namespace Internal {

// A depth-first walk of a node tree as it was when the walk was made: the start node, then each
// folder's entries before its post-order entry. Siblings come in name order, or by index.
template <class Node, bool sortsByIndex> class FileNodeWalk : public RecursiveFileIterator {
public:
    FileNodeWalk(std::shared_ptr<FileSystem> fileSystem, Path path, Node node)
        : m_fileSystem(std::move(fileSystem)), m_path(std::move(path)), m_node(std::move(node)) {}

    std::optional<RecursiveFileIteratorEntry> next() override {
        if (m_stack.empty()) {
            if (m_isStarted)
                return std::nullopt;
            m_isStarted = true;
            return produce(m_node, m_path);
        }
        auto& top = m_stack.back();
        while (top.position < top.children.size()) {
            const auto& [name, child] = top.children[top.position++];
            // A file system's tree may hold a name no path can: skip it, the walk never fails.
            if (!isValidFileName(name)) {
                platform::logWarning("Skipped an entry of " + top.path.rawValue() +
                                     " whose name cannot be a file name: \"" + name + "\"");
                continue;
            }
            Path path = top.path.appendingComponent(name);
            Node node = child;
            return produce(std::move(node), std::move(path));
        }
        StackItem done = std::move(m_stack.back());
        m_stack.pop_back();
        return RecursiveFileIteratorEntry::folderPostOrder(
            File(m_fileSystem, std::move(done.path), std::make_shared<const Node>(std::move(done.node))));
    }
    void dispose() override {}

private:
    struct StackItem {
        Path path;
        Node node;
        // The folder's children in walking order; the nodes share their storage with the tree's.
        std::vector<std::pair<std::string, Node>> children;
        std::size_t position = 0;
    };

    RecursiveFileIteratorEntry produce(Node node, Path path) {
        File file(m_fileSystem, path, std::make_shared<const Node>(node));
        if (!node.isFolder())
            return RecursiveFileIteratorEntry::file(std::move(file));
        std::vector<std::pair<std::string, Node>> children(node.children().begin(), node.children().end());
        if constexpr (sortsByIndex) {
            std::stable_sort(children.begin(), children.end(), [](const auto& a, const auto& b) {
                return static_cast<std::uint64_t>(a.second.index()) <
                       static_cast<std::uint64_t>(b.second.index());
            });
        }
        m_stack.push_back(StackItem{std::move(path), std::move(node), std::move(children), 0});
        return RecursiveFileIteratorEntry::folder(std::move(file));
    }

    std::shared_ptr<FileSystem> m_fileSystem;
    Path m_path;
    Node m_node;
    bool m_isStarted = false;
    std::vector<StackItem> m_stack;
};

} // namespace Internal

} // namespace tovra
