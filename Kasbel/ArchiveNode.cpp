#include "Kasbel/ArchiveNode.h"

#include <sys/stat.h>

namespace kasbel {

ArchiveNode ArchiveNode::makeFolder() const {
    ArchiveNode folder;
    folder.entryMode = S_IFDIR | 0755;
    // Dated as the folder it is made in, down from the root's archive date, so that its copy is not dated
    // 1970.
    folder.dateCreated = dateCreated;
    folder.dateModified = dateModified;
    return folder;
}

bool ArchiveNode::isFolder() const {
    return S_ISDIR(entryMode);
}

bool ArchiveNode::isSymbolicLink() const {
    return S_ISLNK(entryMode);
}

} // namespace kasbel
