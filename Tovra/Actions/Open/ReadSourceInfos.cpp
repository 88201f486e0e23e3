/*
 * Reads file information on the global thread pool and delivers it on the main queue, and words
 * the message for a failed read. The number of infos delivered with a failure is the index that
 * fileInformationFailure expects.
 */
#include "Tovra/Actions/Open/ReadSourceInfos.h"

#include "Platform/Dispatch/GlobalQueue.h"
#include "Platform/Dispatch/MainQueue.h"
#include "Tovra/FileSystems/FileLocation.h"
#include "TovraApi/Errors/POSIXErrors.h"

namespace tovra {

void readSourceInfos(std::vector<File> files,
                     std::function<void(std::vector<FileInfo> infos, std::exception_ptr failure)> done) {
    platform::ThreadPool::global().async([files = std::move(files), done = std::move(done)] {
        std::vector<FileInfo> infos;
        std::exception_ptr failure;
        for (const auto& file : files) {
            // Exceptions are kept as a pointer, since they have to reach the main thread through
            // done.
            try {
                auto info = file.readInfo(FileInfoFields::stat);
                // A file that is not there reads as information without its stat group.
                if ((info.fields & FileInfoFields::mode).isEmpty())
                    throw POSIXErrors::of<ENOENT>();
                infos.push_back(std::move(info));
            } catch (...) {
                failure = std::current_exception();
                break;
            }
        }
        // The lambda is mutable so that the infos can be moved into done. An empty file list also
        // arrives here, with no infos and no failure.
        platform::MainQueue::shared().async(
            [done, infos = std::move(infos), failure]() mutable { done(std::move(infos), failure); });
    });
}

std::string fileInformationFailure(const std::vector<File>& files, std::size_t failedIndex) {
    // An index past the end gives the message without a path.
    if (failedIndex >= files.size())
        return "Can't get file information";
    return "Can't get file information of \"" + locationPath(files[failedIndex]) + "\"";
}

} // namespace tovra
