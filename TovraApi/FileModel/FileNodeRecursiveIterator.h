#pragma once

#include "TovraApi/FileModel/FileNodeWalk.h"

namespace tovra {

// Walks the subtree of node, which stands at path, depth first with siblings in name order. Each file
// carries its node as data. Later changes of the tree do not reach the walk.
template <class Node> class FileNodeRecursiveIterator final : public Internal::FileNodeWalk<Node, false> {
public:
    using Internal::FileNodeWalk<Node, false>::FileNodeWalk;
};

} // namespace tovra
