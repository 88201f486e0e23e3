#pragma once

#include "TovraApi/FileModel/FileInfo.h"

#include <exception>
#include <functional>
#include <vector>

namespace tovra {

// Reads the status of the files named as "src" off the main thread, in order, stopping at the first that
// fails (a file that is not there fails as ENOENT); done runs on the main thread with the information read
// or the failure.
void readSourceInfos(std::vector<File> files,
                     std::function<void(std::vector<FileInfo> infos, std::exception_ptr failure)> done);

} // namespace tovra
