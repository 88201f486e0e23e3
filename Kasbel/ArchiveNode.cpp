#include "Kasbel/ArchiveNode.h"

#include <sys/stat.h>

namespace kasbel {

ArchiveNode ArchiveNode::makeFolder() const {
    ArchiveNode folder;
    folder.entryMode = S_IFDIR | 0755;
    return folder;
}

bool ArchiveNode::isFolder() const {
    return S_ISDIR(entryMode);
}

bool ArchiveNode::isSymbolicLink() const {
    return S_ISLNK(entryMode);
}

} // namespace kasbel
