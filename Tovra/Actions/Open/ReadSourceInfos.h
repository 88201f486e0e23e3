#pragma once

#include "TovraApi/FileModel/FileInfo.h"

#include <cstddef>
#include <exception>
#include <functional>
#include <string>
#include <vector>

namespace tovra {

// Reads the status of the files named as "src" off the main thread, in order, stopping at the first that
// fails (a file that is not there fails as ENOENT); done runs on the main thread with the information read
// (after a failure, that of the files before the one that failed) and the failure.
void readSourceInfos(std::vector<File> files,
                     std::function<void(std::vector<FileInfo> infos, std::exception_ptr failure)> done);

// The message about the failure to read files[failedIndex]: "Can't get file information" and its full path.
std::string fileInformationFailure(const std::vector<File>& files, std::size_t failedIndex);

} // namespace tovra
