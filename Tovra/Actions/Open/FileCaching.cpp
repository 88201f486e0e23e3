/*
 * Provides local paths for files that may live elsewhere, either by refusing what is not local or
 * by copying it. A copying request changes threads: the pool makes the folder and resolves the
 * files, the main queue submits the copy task, the pool checks the copies, and the main queue
 * delivers the finished result. The copies of a request share one folder, so each clean-up removes
 * that folder as a whole. The naming helpers at the end turn file lists and cache paths into text
 * for the user.
 */
#include "Tovra/Actions/Open/FileCaching.h"

#include "Platform/Dispatch/GlobalQueue.h"
#include "Platform/Dispatch/MainQueue.h"
#include "Tovra/FileSystems/FileLocation.h"
#include "Tovra/Operations/CopyTask.h"
#include "Tovra/Operations/DeleteTask.h"
#include "TovraApi/Errors/GenericErrors.h"
#include "TovraApi/Errors/POSIXErrors.h"
#include "TovraApi/FileModel/FileSystem.h"
#include "TovraApi/FileModel/LocalFileSystem.h"
#include "TovraApi/Tasks/AsyncTaskQueue.h"
#include "TovraApi/Util/DisposableContainer.h"

#include <algorithm>

namespace tovra {

namespace {

class LocalOnlyCaching final : public FileCaching {
public:
    void cache(const std::vector<File>& files, std::function<void(Result)> done) override {
        Result result;
        for (const File& file : files) {
            if (!file.fileSystem()->isLocal()) {
                // One foreign file fails the whole request: for a local a followed by a remote b,
                // the pair already stored for a is dropped again.
                result.files.clear();
                result.error = std::make_exception_ptr(GenericErrors::unsupported());
                break;
            }
            result.files.push_back({file, file});
        }
        done(std::move(result));
    }
};

// Queues the removal of a cache folder, titled "Delete Cached".
void deleteCacheFolder(const FileActionEnvironment& environment, const File& folder) {
    const auto queue = environment.taskQueue ? environment.taskQueue() : nullptr;
    if (!queue)
        return;
    DeleteTask task;
    task.files = {folder};
    task.title = "Delete Cached";
    // Taken before the submit call, because the task is moved from there.
    auto initial = task.initialState();
    queue->submit(std::move(task), std::move(initial), {AsyncTaskRunOption::runImmediately()});
}

class CopyingCaching final : public FileCaching {
public:
    explicit CopyingCaching(FileActionEnvironment environment) : m_environment(std::move(environment)) {}

    void cache(const std::vector<File>& files, std::function<void(Result)> done) override {
        // True for an empty list too, which gets an empty result at once. A single foreign file,
        // or one without a file system, sends the whole list through the copy, local files
        // included.
        if (std::all_of(files.begin(), files.end(),
                        [](const File& file) { return file.fileSystem() && file.fileSystem()->isLocal(); })) {
            // The clean-up functions stay at their do-nothing defaults here, so that the user's
            // own files are not deleted as if they were copies.
            Result result;
            for (const File& file : files)
                result.files.push_back({file, file});
            done(std::move(result));
            return;
        }
        platform::ThreadPool::global().async([environment = m_environment, files, done = std::move(done)] {
            std::optional<File> folder;
            std::vector<File> originals;
            std::exception_ptr failure;
            try {
                // Created first: if a later canonicalize() throws, folder is set and gets deleted
                // below; if the creation itself throws, folder is empty and there is nothing to
                // delete.
                folder = localFileSystem()->createTempDirectory("", "");
                // Links are resolved here, so the copy is made from the resolved file and not from
                // the link that was passed in.
                for (const File& file : files)
                    originals.push_back(file.canonicalize());
            } catch (...) {
                failure = std::current_exception();
            }
            platform::MainQueue::shared().async([environment, folder, originals, failure, done] {
                if (failure) {
                    if (folder)
                        deleteCacheFolder(environment, *folder);
                    done(failed(failure));
                    return;
                }
                copyInto(environment, *folder, originals, done);
            });
        });
    }

private:
    static Result failed(std::exception_ptr error) {
        Result result;
        result.error = std::move(error);
        return result;
    }

    static void copyInto(const FileActionEnvironment& environment, const File& folder,
                         const std::vector<File>& originals, const std::function<void(Result)>& done) {
        std::vector<CopyEntry> entries;
        for (const File& original : originals)
            entries.push_back(CopyEntry::intoFolder(original, folder));
        auto [task, initial] = CopyTask::make(entries, CopyMode::copy);
        environment.taskQueue()->submit(
            std::move(task), std::move(initial),
            std::function<void(std::optional<std::monostate>)>(
                [environment, folder, entries, done](std::optional<std::monostate> copied) {
                    if (!copied) {
                        deleteCacheFolder(environment, folder);
                        done(failed(std::make_exception_ptr(POSIXErrors::of<EIO>())));
                        return;
                    }
                    platform::ThreadPool::global().async([environment, folder, entries, done] {
                        // A finished task does not prove that each file arrived, so the targets
                        // are looked up. With the second of three missing, this ends as false and
                        // the third is not looked up any more.
                        bool complete = true;
                        for (const auto& entry : entries)
                            complete = complete && entry.target.exists();
                        platform::MainQueue::shared().async([environment, folder, entries, done, complete] {
                            if (!complete) {
                                deleteCacheFolder(environment, folder);
                                done(failed(std::make_exception_ptr(POSIXErrors::of<ENOENT>())));
                                return;
                            }
                            done(cached(environment, folder, entries));
                        });
                    });
                }));
    }

    static Result cached(const FileActionEnvironment& environment, const File& folder,
                         const std::vector<CopyEntry>& entries) {
        Result result;
        for (const auto& entry : entries)
            result.files.push_back({entry.source, entry.target});
        result.deleteCachedFiles = [environment, folder] { deleteCacheFolder(environment, folder); };
        // One registration is enough because the folder holds all the copies: for originals that
        // are local, remote and remote, the second one's file system gets it and the loop ends.
        // The pairs are captured by value, so the function does not depend on the result object it
        // is stored in.
        result.registerCleanup = [environment, folder, files = result.files] {
            for (const auto& file : files) {
                const auto origin = file.original.fileSystem();
                if (origin && !origin->isLocal()) {
                    origin->disposable().add(std::function<void()>(
                        [environment, folder] { deleteCacheFolder(environment, folder); }));
                    return;
                }
            }
        };
        return result;
    }

    FileActionEnvironment m_environment;
};

} // namespace

std::shared_ptr<FileCaching> FileCaching::copying(FileActionEnvironment environment) {
    return std::make_shared<CopyingCaching>(std::move(environment));
}

void FileCaching::cacheOne(const File& file, std::function<void(Result)> done) {
    cache({file}, [done = std::move(done)](Result result) {
        // Lets a caller that sees no error rely on exactly one pair. An error already set is
        // passed on unchanged.
        if (!result.error && result.files.size() != 1) {
            result.files.clear();
            result.error = std::make_exception_ptr(GenericErrors::unknown());
        }
        done(std::move(result));
    });
}

std::shared_ptr<FileCaching> FileCaching::localOnly() {
    static const auto caching = std::make_shared<LocalOnlyCaching>();
    return caching;
}

std::string FileCaching::namedFiles(const std::vector<File>& files) {
    if (files.empty())
        return {};
    if (files.size() == 1)
        return "\"" + locationPath(files.front()) + "\"";
    // Two files give 1 and the singular "file"; three give 2 and "files".
    const auto others = files.size() - 1;
    return "\"" + locationName(files.front()) + "\" and " + std::to_string(others) + " other " +
           (others == 1 ? "file" : "files");
}

std::string FileCaching::namedAsShown(std::string text, const std::vector<CachedFile>& files) {
    for (const auto& file : files) {
        if (file.local == file.original)
            continue;
        // The quotes are part of the match, so the path /c/a.txt is not replaced inside
        // "/c/a.txt.bak".
        const std::string copy = "\"" + file.local.path().rawValue() + "\"";
        const std::string shown = "\"" + locationPath(file.original) + "\"";
        // The search goes on behind the inserted text: after a hit at 5 and a replacement of 9
        // characters it resumes at 14. Resuming at 5 would never end if the new text matched the
        // copy's again.
        for (auto at = text.find(copy); at != std::string::npos; at = text.find(copy, at + shown.size()))
            text.replace(at, copy.size(), shown);
    }
    return text;
}

} // namespace tovra
