#pragma once

#include "TovraApi/FileModel/File.h"
#include "TovraApi/FileModel/FileIterator.h"
#include "TovraApi/FileModel/FileNodeChildren.h"

#include <memory>

namespace tovra {

class FileSystem;

// The entries of one folder of a node tree, as it was when the iterator was made. Each file carries its
// node as data.
template <class Node> class FileNodeIterator final : public FileIterator {
public:
    FileNodeIterator(std::shared_ptr<FileSystem> fileSystem, Path path, const Node& node)
        : m_fileSystem(std::move(fileSystem)), m_path(std::move(path)), m_children(node.children()),
          m_position(m_children.begin()) {}

    std::optional<File> next() override {
        if (m_position == m_children.end())
            return std::nullopt;
        const auto& [name, child] = *m_position++;
        return File(m_fileSystem, m_path.appendingComponent(name), std::make_shared<const Node>(child));
    }
    void dispose() override {}

private:
    std::shared_ptr<FileSystem> m_fileSystem;
    Path m_path;
    FileNodeChildren<Node> m_children;
    typename FileNodeChildren<Node>::const_iterator m_position;
};

} // namespace tovra
