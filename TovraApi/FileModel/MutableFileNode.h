#pragma once

#include "TovraApi/FileModel/FileNode.h"

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace tovra {

// A FileNode that holds its children and changes them. Node also provides
//   Node makeFolder() const;   a new node of its type without children, for folders that occur only as
//                              components of an inserted path
// The operations change the tree whose root is the node they are called on, in place along the path.
// They take no lock: an owner that changes a tree others read holds its own lock around them.
template <class Node> class MutableFileNode : public FileNode<Node> {
public:
    const FileNodeChildren<Node>& children() const { return m_children; }
    // In place, without a copy.
    FileNodeChildren<Node>& children() { return m_children; }
    void setChildren(FileNodeChildren<Node> children) { m_children = std::move(children); }

    // Places node at path; "/" replaces this whole tree. Missing folders on the way are made with
    // makeFolder() of their parent; whatever stands on the way is descended into, folder or not. A node
    // without children that replaces one with children keeps those (a folder's entry arriving after its
    // contents); a node with children replaces the subtree.
    void insert(const Path& path, Node node) {
        if (path.isRoot()) {
            self() = std::move(node);
            return;
        }
        const auto names = path.nonRootComponents();
        insertInto(self(), names, 0, std::move(node));
    }

    // Removes the node at path; "/" and missing paths change nothing. Emptied folders stay.
    void remove(const Path& path) {
        if (path.isRoot())
            return;
        const auto names = path.nonRootComponents();
        Node* current = &self();
        for (std::size_t i = 0; i + 1 < names.size(); ++i) {
            current = current->children().findMutable(names[i]);
            if (!current)
                return;
        }
        current->children().erase(names.back());
    }

    // Calls modifier with the node at path to change it in place; not at all when there is none.
    template <class Modifier> void modify(const Path& path, Modifier&& modifier) {
        Node* current = &self();
        for (const auto& name : path.nonRootComponents()) {
            current = current->children().findMutable(name);
            if (!current)
                return;
        }
        std::forward<Modifier>(modifier)(*current);
    }

private:
    Node& self() { return static_cast<Node&>(*this); }

    static void insertInto(Node& current, const std::vector<std::string>& names, std::size_t at, Node node) {
        const auto& name = names[at];
        if (at + 1 == names.size()) {
            const Node* existing = current.children().find(name);
            if (node.children().empty() && existing && !existing->children().empty())
                node.setChildren(existing->children());
            current.children().insertOrAssign(name, std::move(node));
            return;
        }
        if (Node* child = current.children().findMutable(name)) {
            insertInto(*child, names, at + 1, std::move(node));
            return;
        }
        Node made = current.makeFolder();
        insertInto(made, names, at + 1, std::move(node));
        current.children().insertOrAssign(name, std::move(made));
    }

    FileNodeChildren<Node> m_children;
};

} // namespace tovra
