/*
 * Answers from the file system of the shown folder what it allows; both answers are false while
 * the list has no folder.
 */
#include "Tovra/Panes/FolderAccess.h"

#include "TovraApi/FileModel/FileSystem.h"
#include "TovraApi/UI/ListModel.h"

namespace tovra {

bool isFolderWritable(const ListModel& model) {
    const auto folder = model.folder();
    return folder && folder->fileSystem()->supports(FileSystemFeature::writeAccess);
}

bool isFolderLocal(const ListModel& model) {
    const auto folder = model.folder();
    return folder && folder->fileSystem()->isLocal();
}

} // namespace tovra
