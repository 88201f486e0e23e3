#pragma once

#include "TovraApi/FileModel/FileNodeWalk.h"

namespace tovra {

// The same walk as FileNodeRecursiveIterator with siblings ordered by their index (an archive's
// entries in archive order); siblings with equal index keep name order.
template <class Node>
class SortingFileNodeRecursiveIterator final : public Internal::FileNodeWalk<Node, true> {
public:
    using Internal::FileNodeWalk<Node, true>::FileNodeWalk;
};

} // namespace tovra
