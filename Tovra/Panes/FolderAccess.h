#pragma once

namespace tovra {

class ListModel;

// The list shows a folder whose file system can be written to.
bool isFolderWritable(const ListModel& model);
// The list shows a folder of a local file system.
bool isFolderLocal(const ListModel& model);

} // namespace tovra
