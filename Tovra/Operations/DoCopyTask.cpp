/*
 * Copies or moves the entries of a state in steps that can stop for a pause, a question or an
 * abort and be taken up again. Each run makes a Step, which first completes the pending operation
 * left by the last one, then works from index on: a move tries a rename first, and otherwise the
 * source is walked item by item. A question captures a copy of the state, which its answers change
 * and return. In a walked move a source is deleted only after its copy is finished, and
 * keptSources records that something was deliberately left in place.
 */
#include "Tovra/Operations/DoCopyTask.h"

#include "Platform/Text/Text.h"
#include "Tovra/FileSystems/FileLocation.h"
#include "Tovra/Operations/CopyNames.h"
#include "Tovra/Operations/FileCopier.h"
#include "Tovra/Operations/FileExistsStrategy.h"
#include "Tovra/Operations/TargetFolderProblem.h"
#include "Tovra/TaskErrors/TaskErrors.h"
#include "TovraApi/Errors/GenericErrors.h"
#include "TovraApi/Errors/POSIXErrors.h"
#include "TovraApi/FileModel/FileSystem.h"
#include "TovraApi/Tasks/AsyncTaskErrorWrapper.h"

#include <algorithm>
#include <functional>
#include <sys/stat.h>

namespace tovra {

namespace {

using Result = AsyncTaskResult<DoCopyTask>;
using State = DoCopyTask::DoCopyState;
using Pending = DoCopyTask::PendingOperation;
using Entry = RecursiveFileIteratorEntry;

// Goes down through the wrapped file systems to the one that wraps nothing, so that two files can
// be compared by where they are really kept.
std::shared_ptr<FileSystem> baseOf(std::shared_ptr<FileSystem> fileSystem) {
    while (auto underlying = fileSystem->underlyingFileSystem())
        fileSystem = std::move(underlying);
    return fileSystem;
}

bool isError(const TovraError& error, int code) {
    return error == TovraError::posix(code);
}

// The file where a walked item f of entry goes.
File targetFor(const CopyEntry& entry, const File& f) {
    // The entry's own source maps to the target itself, which may have another name. Everything
    // below keeps its relative path: with source /a and target /b/c, the item /a/x/y goes to
    // /b/c/x/y.
    if (f == entry.source)
        return entry.target;
    return entry.target.resolve(f.path().relativeString(entry.source.path()));
}

// The file reached through links, for a file that may not exist yet: its folder followed, then its name.
File realLocation(const File& file) {
    const auto folder = file.parent();
    if (!folder)
        return file.tryCanonicalize();
    const auto real = folder->tryCanonicalize();
    // Only the folder is followed. The last name is put back as given, so it may be missing or be
    // a link, and a link there isn't followed.
    return real.fileSystem()->get(real.path().appendingComponent(file.path().name()));
}

// target lies inside source (or is it), by path or through links.
bool targetInsideSource(const CopyEntry& entry) {
    // Copying /a to /a/b would let the walk meet its own output, so this is checked before an
    // entry is walked.
    if (entry.target.hasPrefix(entry.source))
        return true;
    if (baseOf(entry.source.fileSystem()) != baseOf(entry.target.fileSystem()))
        return false;
    // Finds what the given paths hide: if /link leads to /a, the target /link/b becomes /a/b,
    // which lies inside the source /a.
    const auto source = entry.source.tryCanonicalize();
    const auto target = realLocation(entry.target);
    return source.fileSystem() == target.fileSystem() && target.path().hasPrefix(source.path());
}

// Replacing target would delete source: the same file, or a folder that holds it.
bool replacingDeletesSource(const File& source, const File& target) {
    // With source /a/b and target /a, deleting the target would take the source along.
    if (source.hasPrefix(target))
        return true;
    if (baseOf(source.fileSystem()) != baseOf(target.fileSystem()))
        return false;
    // Device and inode recognize one file under two names, such as a hard link. An inode of zero
    // counts as unknown, and a failed read leaves the answer to the path comparison below.
    bool same = false;
    attempt([&] {
        const auto a = source.readInfo(FileInfoFields::node);
        const auto b = target.readInfo(FileInfoFields::node);
        same = a.contains(FileInfoFields::node) && b.contains(FileInfoFields::node) && a.inodeId != 0 &&
               a.deviceId == b.deviceId && a.inodeId == b.inodeId;
    });
    if (same)
        return true;
    const auto realSource = source.tryCanonicalize();
    const auto realTarget = target.tryCanonicalize();
    return realSource.fileSystem() == realTarget.fileSystem() &&
           realSource.path().hasPrefix(realTarget.path());
}

// A moved source is no longer the file its copy read whole (bytes copied, its state as the copy started):
// its size, inode or time differ now, read afresh from the disk, never from a record the walk attached.
// A source that cannot be read again counts as changed unless it is gone.
bool sourceChanged(const File& source, const FileInfo& started, std::int64_t copied,
                   std::exception_ptr& failure) {
    // A link, or a start record without a size, gives nothing to compare and counts as unchanged.
    if (started.isSymbolicLink() || !started.contains(FileInfoFields::size))
        return false;
    // A count that differs from the starting size, such as 120 bytes copied of a file that began
    // with 100, settles the matter without another read.
    if (copied != started.size)
        return true;
    const auto fresh = source.fileSystem()->get(source.path());
    std::optional<FileInfo> now;
    if (auto error = attempt([&] {
            now = fresh.readInfo(FileInfoFields::size | FileInfoFields::node | FileInfoFields::dateModified);
        }))
        failure = std::make_exception_ptr(*error);
    if (!now || !now->contains(FileInfoFields::size)) {
        // If the existence check fails too, gone stays false and the source counts as changed, so
        // a move keeps it.
        bool gone = false;
        attempt([&] { gone = !fresh.exists(); });
        return !gone;
    }
    // A field missing from either record can't prove a difference, so only fields present in both
    // are compared.
    auto differs = [&](FileInfoFields field, auto member) {
        return now->contains(field) && started.contains(field) && (*now).*member != started.*member;
    };
    return differs(FileInfoFields::size, &FileInfo::size) ||
           differs(FileInfoFields::node, &FileInfo::inodeId) ||
           differs(FileInfoFields::dateModified, &FileInfo::dateModified);
}

// A local folder's modification time to the nanosecond; none elsewhere.
std::optional<timespec> folderTime(const File& folder) {
    if (!folder.fileSystem()->isLocal())
        return std::nullopt;
    struct stat record {};
    // lstat describes a link itself and not what it leads to. A failure gives no time instead of
    // an error.
    if (::lstat(folder.path().fileSystemRepresentation().data(), &record) != 0)
        return std::nullopt;
    return record.st_mtim;
}

// Leaves the entry at index: its walk is over.
void leaveEntry(State& next) {
    // The answers' counterpart of finishEntry: it works on a captured state, outside a Step, and
    // reports no progress. What belonged to the entry is cleared so that the next one starts
    // without its walk, its merge or its skipped folder.
    if (next.iterator) {
        next.iterator->dispose();
        next.iterator.reset();
    }
    ++next.index;
    next.mergingEntry = false;
    next.skippedFolder.reset();
    next.keptSources = false;
    next.folders.clear();
}

// The walk of the entry at index stops: the folders it made for the folders still open go while they are
// empty, innermost first (a folder holding anything stays).
void dropEmptyNewFolders(State& state) {
    if (state.newFolder && state.index < state.files.size()) {
        const auto& entry = state.files[state.index];
        // The open folders are stored outermost first. For a and a/b the reverse order removes a/b
        // first; otherwise a would still hold it and could not go.
        for (auto folder = state.folders.rbegin(); folder != state.folders.rend(); ++folder) {
            const File target = targetFor(entry, folder->source);
            // A folder outside newFolder was there before the copy and is never a candidate, even
            // if it is empty. A failed deletion is passed over.
            if (target.hasPrefix(*state.newFolder))
                attempt([&] { target.delete_(); });
        }
        state.folders.clear();
        state.newFolder.reset();
    }
}

// The Skip action for failures that leave a source in place: the folder around it may then fail to
// be deleted as not empty without raising a question.
void keepSources(State& next) {
    next.keptSources = true;
}

// The work of one run call. It holds references only, so whatever must outlast the call belongs in
// state. Where a method returns an optional Result, an empty one means that the caller goes on,
// and a value means that the step stops and returns it.
class Step {
public:
    Step(const DoCopyTask& task, AsyncTaskContext& context, State& state)
        : task(task), context(context), state(state) {}

    Result run();

private:
    const DoCopyTask& task;
    AsyncTaskContext& context;
    State& state;

    bool isMove() const { return task.mode == CopyMode::move; }
    std::string verb() const { return isMove() ? "move" : "copy"; }

    // The number of items the scan found in the entry at index, or zero when the scan has no
    // record for it.
    std::uint64_t scanCount(std::size_t index) const {
        return index < task.scanResult.files.size() ? task.scanResult.files[index].second : 0;
    }
    void reportProgress() {
        context.setProgress(task.scanResult.total == 0
                                ? AsyncTaskProgress::determinate(0)
                                : AsyncTaskProgress::item(state.count, task.scanResult.total));
    }
    // A folder counts when it is entered and not again after its contents. An operation that stops
    // halfway is counted by the pending operation that completes it.
    void countItem() {
        ++state.count;
        reportProgress();
    }
    void finishEntry(bool counted) {
        // Used for an entry dealt with as a whole, without a walk: a renamed folder of 40 items
        // moves the count by 40 at once. A walked entry has already counted its items one by one.
        if (counted)
            state.count += scanCount(state.index);
        reportProgress();
        ++state.index;
        state.mergingEntry = false;
        state.skippedFolder.reset();
        state.keptSources = false;
        state.newFolder.reset();
        state.folders.clear();
    }

    DoCopyTask::FolderInProgress* openFolder(const File& source) {
        // Searched from the innermost folder outwards. The returned pointer leads into
        // state.folders and is invalid once that list changes.
        for (auto it = state.folders.rbegin(); it != state.folders.rend(); ++it)
            if (it->source == source)
                return &*it;
        return nullptr;
    }
    // Forgets source's folder and any inside it.
    void closeFolder(const File& source) {
        // The list is a chain of nested folders, so everything from the found one on goes: closing
        // a/b in a, a/b, a/b/c leaves only a.
        if (auto* open = openFolder(source))
            state.folders.erase(state.folders.begin() + (open - state.folders.data()), state.folders.end());
    }
    // The target of the folder source once its contents are in place: its bits, then its time.
    void finishFolder(const File& source, const File& target) {
        // The record must be used before closeFolder erases it. Without a record, neither a time
        // nor a mode is passed on.
        const auto* open = openFolder(source);
        restoreFolderDate(source, target, open ? open->modified : std::nullopt,
                          open ? open->mode : std::nullopt);
        closeFolder(source);
    }

    std::optional<Result> runPending(Pending::CreateDirectory& pending);
    std::optional<Result> runPending(Pending::CopyFile& pending);
    std::optional<Result> runPending(Pending::CopyFileSuspended& pending);
    std::optional<Result> runPending(Pending::DeleteFile& pending);
    std::optional<Result> runPending(Pending::DeleteEmptyDirectory& pending);
    std::optional<Result> runPending(Pending::DeleteDirectory& pending);
    // This and the next overload do nothing, because such an operation only carries an answer for
    // the entry at index; run reads that answer before it calls runPending.
    std::optional<Result> runPending(Pending::MergeCurrentEntry&) { return std::nullopt; }
    std::optional<Result> runPending(Pending::MoveEntry&) { return std::nullopt; }

    std::optional<Result> fileOperation(const CopyEntry& entry, FileExistsResolution resolution);
    std::optional<Result> copierResult(const CopyEntry& entry, FileExistsResolution resolution,
                                       const FileCopierResult& result);
    std::optional<Result> folderOperation(const CopyEntry& entry, FolderExistsResolution resolution);
    std::optional<Result> createFolder(const CopyEntry& entry, FolderExistsResolution resolution);
    std::optional<Result> deleteSource(const File& file, bool folder);
    std::optional<Result> keepChangedSource(const CopyEntry& entry, FileExistsResolution resolution,
                                            const File& copy, std::exception_ptr failure);
    std::optional<Result> nestedDeletion(DeleteTask deleteTask, DeleteTask::DeleteState deleteState,
                                         std::optional<CopyEntry> folder);
    std::optional<Result> walk(FolderExistsResolution folderResolution);
    // A folder whose contents cannot be read: the copy made for it goes while it is empty, so that
    // nothing stands for a copy that never happened; a folder that was there before stays.
    void dropUnfilledFolder(const CopyEntry& entry, const File& source);
    // A folder that could not be made, passed over: what is inside it is passed over too, its sources kept.
    void skipUnmadeFolder(const CopyEntry& entry);

    // With done the entry needs nothing more, whether it was moved or passed over. With
    // unsupported a rename can't do it, so it is copied and its source deleted. With merge the
    // walk goes into the existing folder.
    enum class MoveOutcome { done, unsupported, merge };
    std::variant<Result, MoveOutcome> efficientMove(const CopyEntry& entry,
                                                    const Pending::MoveEntry& overrides);

    // Errors; each answer starts from the state as it is now.
    struct Question {
        std::string message;
        std::optional<std::string> description = {};
        std::string path;
        std::exception_ptr error = {};
        // Skip with "Apply to all" ignores this kind from then on.
        DoCopyTask::IgnoredErrors kind;
        // Retry (not offered without) and Skip, which first clears the pending operation.
        std::function<void(State&)> retry = {};
        std::function<void(State&)> skip = {};
    };
    Result ask(Question question);
    Result intoItselfError(const File& source, bool wholeEntry);
    // path: the source's path unless given; retry: offered unless false.
    Result copyError(const CopyEntry& entry, FileExistsResolution resolution, std::exception_ptr error,
                     std::optional<std::string> description = std::nullopt,
                     std::optional<std::string> path = std::nullopt, bool retry = true);
    // The folder that could not be made (or the source folder that could not be read) is named, with the
    // target folder's problem where it has one. Skip leaves out what is inside a folder that is not there.
    Result creationError(const CopyEntry& entry, FolderExistsResolution resolution, const TovraError& error,
                         bool sourceUnread = false);
    Result deleteError(const File& file, bool folder, const TovraError& error);
    // The path shown beside the error is the source's, or the folder the target misses.
    Result renameError(const File& source, std::exception_ptr error,
                       const std::optional<File>& missingFolder = std::nullopt);
    // The entry's target folder cannot take it: the question names that folder, not the source. Retry is
    // offered where the folder may still appear.
    Result targetFolderError(const CopyEntry& entry, const File& folder, const TargetFolderProblem& problem);
};

// Turns a question into an error whose answers return a changed copy of the state. The copy is
// taken here, so whatever must hold after every answer has to be set before the call.
Result Step::ask(Question question) {
    const auto captured = state;
    ChoiceTaskError<DoCopyTask>::Choices choices{
        .onAbort = [captured] { return std::optional<State>(captured); }, .showApplyToAll = true};
    if (question.retry)
        choices.onRetry = [captured, retry = std::move(question.retry)] {
            auto next = captured;
            retry(next);
            return next;
        };
    // The pending operation is cleared before the caller's own action, so that Skip doesn't repeat
    // it. Every Skip sets leftOut, which marks the copy as incomplete, and with "Apply to all"
    // later failures of this kind pass without a question.
    choices.onSkip = [captured, skip = std::move(question.skip), kind = question.kind](bool applyToAll) {
        auto next = captured;
        next.pending.reset();
        next.leftOut = true;
        if (skip)
            skip(next);
        if (applyToAll)
            next.ignored |= kind;
        return next;
    };
    return Result::error(std::make_shared<ChoiceTaskError<DoCopyTask>>(
        std::move(question.message), std::move(question.description), std::move(question.path),
        std::move(question.error), std::move(choices)));
}

// For a whole entry, Skip adds all its scanned items, say 12, and goes to the next entry. For a
// single item inside a walk it adds 1 and the walk goes on, with the source kept. There is no
// Retry.
Result Step::intoItselfError(const File& source, bool wholeEntry) {
    const auto name = locationName(source);
    // Worked out now, because the answer runs on a plain state and has no Step to ask.
    const auto count = wholeEntry ? scanCount(state.index) : 1;
    return ask({.message = "Can't " + verb() + " \"" + name + "\"",
                .description = "Can't " + verb() + " \"" + name + "\" to itself.",
                .path = locationPath(source),
                .kind = DoCopyTask::intoItself,
                .skip = [count, wholeEntry](State& next) {
                    next.count += count;
                    if (wholeEntry)
                        leaveEntry(next);
                    else
                        next.keptSources = true;
                }});
}

Result Step::copyError(const CopyEntry& entry, FileExistsResolution resolution, std::exception_ptr error,
                       std::optional<std::string> description, std::optional<std::string> path, bool retry) {
    Question question{.message = "Can't " + verb() + " \"" + locationName(entry.source) + "\"",
                      .description = std::move(description),
                      .path = path ? std::move(*path) : locationPath(entry.source),
                      .error = std::move(error),
                      .kind = DoCopyTask::copy,
                      .skip = keepSources};
    // Retry keeps the resolution in force, so a conflict already answered with replace isn't asked
    // about again.
    if (retry)
        question.retry = [entry, resolution](State& next) {
            next.pending = Pending{Pending::CopyFile{entry, resolution}};
        };
    return ask(std::move(question));
}

Result Step::creationError(const CopyEntry& entry, FolderExistsResolution resolution, const TovraError& error,
                           bool sourceUnread) {
    // The target may exist although this failed, when only its attributes could not be copied.
    // Skip then still fills it; without a target, skippedFolder makes the walk pass over the
    // contents.
    bool made = false;
    attempt([&] { made = targetExists(entry.target); });
    std::optional<TargetFolderProblem> problem;
    // An unreadable source says nothing about the target, so the target's parent is examined only
    // for other failures.
    if (const auto folder = entry.target.parent(); folder && !sourceUnread)
        problem = TargetFolderProblem::of(*folder);
    const File& named = sourceUnread ? entry.source : entry.target;
    return ask({.message = "Can't create directory \"" + locationName(named) + "\"",
                .description = problem ? std::optional(problem->description) : std::nullopt,
                .path = problem ? problem->path : locationPath(named),
                .error = problem ? nullptr : std::make_exception_ptr(error),
                .kind = DoCopyTask::copy,
                .retry =
                    [entry, resolution](State& next) {
                        next.pending = Pending{Pending::CreateDirectory{entry, resolution}};
                    },
                .skip =
                    [source = entry.source, made](State& next) {
                        next.keptSources = true;
                        if (!made)
                            next.skippedFolder = source;
                    }});
}

Result Step::deleteError(const File& file, bool folder, const TovraError& error) {
    return ask({.message = "Can't delete \"" + locationName(file) + "\"",
                .path = locationPath(file),
                .error = std::make_exception_ptr(error),
                .kind = DoCopyTask::delete_,
                .retry =
                    [file, folder](State& next) {
                        next.pending = folder ? Pending{Pending::DeleteEmptyDirectory{file}}
                                              : Pending{Pending::DeleteFile{file, std::nullopt}};
                    },
                .skip = keepSources});
}

// Retry changes nothing, because index still names this entry and the next run tries the rename
// again. Skip only moves index on, since the entry has no walk to leave yet.
Result Step::renameError(const File& source, std::exception_ptr error,
                         const std::optional<File>& missingFolder) {
    return ask({.message = "Can't move \"" + locationName(source) + "\"",
                .path = locationPath(missingFolder ? *missingFolder : source),
                .error = std::move(error),
                .kind = DoCopyTask::rename,
                .retry = [](State&) {},
                .skip = [](State& next) { ++next.index; }});
}

Result Step::targetFolderError(const CopyEntry& entry, const File& folder,
                               const TargetFolderProblem& problem) {
    // The entries from here that go into the same folder: Skip passes over them all, their sources kept.
    std::size_t end = state.index;
    // Only neighbouring entries are taken together: if entries 3, 4 and 5 go into /t, 6 into /u
    // and 7 into /t, end becomes 6 and count covers the first three.
    std::uint64_t count = 0;
    while (end < state.files.size() && state.files[end].target.parent() == folder)
        count += scanCount(end++);
    Question question{.message = "Can't " + verb() + " \"" + locationName(entry.source) + "\"",
                      .description = problem.description,
                      .path = problem.path,
                      .kind = DoCopyTask::copy,
                      .skip = [end, count](State& next) {
                          next.count += count;
                          while (next.index < end)
                              leaveEntry(next);
                      }};
    // Retry needs no pending operation: the next run examines the folder of the same entry again.
    if (problem.mayAppear)
        question.retry = [](State&) {};
    return ask(std::move(question));
}

std::optional<Result> Step::deleteSource(const File& file, bool folder) {
    // A copy leaves its sources alone, so callers need not ask for the mode themselves.
    if (!isMove())
        return std::nullopt;
    auto failure = attempt([&] { file.delete_(); });
    // A source already gone is what the deletion was to achieve.
    if (!failure || isError(*failure, ENOENT))
        return std::nullopt;
    // A folder still holding a source that was deliberately kept.
    if (folder && state.keptSources && (isError(*failure, ENOTEMPTY) || isError(*failure, EEXIST)))
        return std::nullopt;
    // After "Apply to all" the source stays without a question. Setting keptSources makes the same
    // failure of the folder around it an expected one.
    if (state.ignored & DoCopyTask::delete_) {
        state.keptSources = true;
        return std::nullopt;
    }
    return deleteError(file, folder, *failure);
}

// Ends the move of a file whose source no longer matches its copy: neither of the two is deleted.
// The failure is null when the source could be read and merely differs, and Retry copies the file
// again.
std::optional<Result> Step::keepChangedSource(const CopyEntry& entry, FileExistsResolution resolution,
                                              const File& copy, std::exception_ptr failure) {
    if (state.ignored & DoCopyTask::copy) {
        state.keptSources = true;
        return std::nullopt;
    }
    return copyError(entry, resolution, failure,
                     "\"" + entry.source.path().name() +
                         "\" changed while it was being moved. Both versions " +
                         "now exist: the changed file at \"" + locationPath(entry.source) +
                         "\" and the copy made before the change at \"" + locationPath(copy) + "\"");
}

std::optional<Result> Step::fileOperation(const CopyEntry& entry, FileExistsResolution resolution) {
    const bool single = task.isSingleFile;
    // A suspended copy is resumed in a later step, when this Step is gone, so the callback
    // captures the context's pointer and the flag by value and never this.
    auto* progressContext = &context;
    FileCopier copier{entry.source, entry.target, fileCopierStrategy(resolution),
                      [progressContext, single](std::int64_t copied, std::int64_t size) {
                          // An empty file gives no fraction. The limit keeps a file that grew at
                          // the full mark: 120 of 100 bytes reports 1.0.
                          if (size > 0) {
                              const auto fraction = std::min(1.0, static_cast<double>(copied) / size);
                              // For a single file its bytes are the progress of the whole task;
                              // otherwise they only fill the current item.
                              if (single)
                                  progressContext->setProgress(AsyncTaskProgress::determinate(fraction));
                              else
                                  progressContext->setItemProgress(AsyncTaskProgress::determinate(fraction));
                          }
                          // This feedback lets a pause or an abort take effect in the middle of a
                          // large file instead of after it.
                          switch (progressContext->phase()) {
                          case AsyncTaskPhase::paused:
                              return FileCopierProgressFeedback::suspend;
                          case AsyncTaskPhase::aborted:
                              return FileCopierProgressFeedback::abort;
                          default:
                              return FileCopierProgressFeedback::resume;
                          }
                      }};
    // A move goes on to delete its source, which leaves the copy as the only one.
    copier.durable = isMove();
    // Holds only below the outermost folder this entry's copy made: with newFolder /t/a it is true
    // for /t/a/x and false for /t/a itself.
    copier.targetIsNew =
        state.newFolder && entry.target != *state.newFolder && entry.target.hasPrefix(*state.newFolder);
    copier.memo = state.copierMemo;
    copier.calls = task.calls;
    return copierResult(entry, resolution, copier.start());
}

// Translates what the copier reports, for a fresh copy and a resumed one alike. An empty result
// also covers files passed over without a question; the caller then counts the item, while a
// deletion in a move happens only after Finished.
std::optional<Result> Step::copierResult(const CopyEntry& entry, FileExistsResolution resolution,
                                         const FileCopierResult& result) {
    if (const auto* suspended = result.as<FileCopierResult::Suspended>()) {
        // The resolution is stored along with the copier's state, since a resumed copy can still
        // end in a question that needs it.
        state.pending = Pending{Pending::CopyFileSuspended{entry, resolution, suspended->state}};
        return Result::pause(state);
    }
    if (const auto* failed = result.as<FileCopierResult::Failed>()) {
        if (state.ignored & DoCopyTask::copy) {
            state.keptSources = true;
            return std::nullopt;
        }
        // A target folder that cannot take the file is what to name, not the source.
        if (const auto folder = entry.target.parent())
            if (const auto problem = TargetFolderProblem::of(*folder))
                return copyError(entry, resolution, nullptr, problem->description, problem->path,
                                 problem->mayAppear);
        return copyError(entry, resolution, std::make_exception_ptr(failed->error));
    }
    if (const auto* exists = result.as<FileCopierResult::TargetExists>()) {
        // The choice reaches this file through the pending operation, and later files through
        // state.fileExists only with "Apply to all". Retry keeps the old resolution and looks at
        // the target anew.
        const auto captured = state;
        return Result::error(std::make_shared<FileExistsTaskError<DoCopyTask>>(
            exists->source, exists->target, [captured] { return std::optional<State>(captured); },
            [captured, entry, resolution] {
                auto next = captured;
                next.pending = Pending{Pending::CopyFile{entry, resolution}};
                return next;
            },
            [captured, entry](FileExistsResolution chosen, bool applyToAll) {
                auto next = captured;
                if (applyToAll)
                    next.fileExists = chosen;
                next.pending = Pending{Pending::CopyFile{entry, chosen}};
                return next;
            }));
    }
    // Source and target are one file here. Returning before the deletion below matters in a move,
    // which would otherwise remove the only file.
    if (result.as<FileCopierResult::SameFile>()) {
        if (state.ignored & DoCopyTask::intoItself) {
            state.keptSources = true;
            return std::nullopt;
        }
        return intoItselfError(entry.source, false);
    }
    // No Retry is offered for a device file; Skip keeps the source and the walk goes on.
    if (result.as<FileCopierResult::DeviceFile>()) {
        if (state.ignored & DoCopyTask::copy) {
            state.keptSources = true;
            return std::nullopt;
        }
        return ask({.message = "Can't copy \"" + locationName(entry.source) + "\": it is a device file",
                    .path = locationPath(entry.source),
                    .kind = DoCopyTask::copy,
                    .skip = keepSources});
    }
    if (result.as<FileCopierResult::Cancelled>()) {
        // Skipped, or stopped by an abort: the source stays.
        state.keptSources = true;
        state.leftOut = true;
        return std::nullopt;
    }
    const auto& finished = *result.as<FileCopierResult::Finished>();
    if (!isMove())
        return std::nullopt;
    // This comes before the deletion: changes made to the source after its bytes were read exist
    // nowhere else and would be lost with it.
    if (std::exception_ptr failure;
        sourceChanged(entry.source, finished.sourceInfo, finished.copied, failure))
        return keepChangedSource(entry, resolution, finished.target, failure);
    if (!context.shouldContinue()) {
        // Paused (or aborted) right after the copy: the deletion waits for the next step; an abort keeps
        // the source.
        countItem();
        // The item is counted already, because the pending deletion doesn't count. The record of
        // the copy goes along so that the source can be checked again after the pause.
        state.pending = Pending{Pending::DeleteFile{
            entry.source, Pending::DeleteFile::Copied{entry, resolution, finished.sourceInfo, finished.copied,
                                                      finished.target}}};
        return Result::pause(state);
    }
    return deleteSource(entry.source, false);
}

// Clears an existing target with a DeleteTask run inside this step. The folder argument names the
// folder to create afterwards; without it, a moved entry is waiting to be tried again. An empty
// result means that the deletion is complete and the caller can go on at once.
std::optional<Result> Step::nestedDeletion(DeleteTask deleteTask, DeleteTask::DeleteState deleteState,
                                           std::optional<CopyEntry> folder) {
    auto outcome = deleteTask.run(context, deleteState);
    using Inner = AsyncTaskResult<DeleteTask>;
    if (auto* pause = std::get_if<Inner::Pause>(&outcome.value())) {
        // The whole deletion, its task and its position, goes into pending, so the next step
        // continues it before anything else.
        state.pending = Pending{Pending::DeleteDirectory{deleteTask, std::move(pause->state), folder}};
        return Result::pause(state);
    }
    if (auto* error = std::get_if<Inner::Error>(&outcome.value())) {
        const auto captured = state;
        return Result::error(std::make_shared<AsyncTaskErrorWrapper<DeleteTask, DoCopyTask>>(
            error->error, [captured, deleteTask, folder](AsyncTaskFixedResult<DeleteTask> fixed) -> Result {
                using Fixed = AsyncTaskFixedResult<DeleteTask>;
                auto next = captured;
                if (const auto* pause = fixed.as<Fixed::Pause>()) {
                    next.pending = Pending{Pending::DeleteDirectory{deleteTask, pause->state, folder}};
                    return Result::pause(next);
                }
                // The unfinished deletion is put into pending so that finish can release what it
                // holds.
                if (const auto* abort = fixed.as<Fixed::Abort>()) {
                    if (abort->state)
                        next.pending = Pending{Pending::DeleteDirectory{deleteTask, *abort->state, folder}};
                    else
                        next.pending.reset();
                    return Result::abort(next);
                }
                // The old target is gone: create the folder (or move the entry again) and go on.
                if (folder)
                    next.pending = Pending{Pending::CreateDirectory{*folder, FolderExistsResolution::ask}};
                else
                    next.pending.reset();
                // The answer completes only the deletion. The copy itself isn't done, so it comes
                // back as paused and continues with the operation just stored.
                return Result::pause(next);
            }));
    }
    if (auto* abort = std::get_if<Inner::Abort>(&outcome.value())) {
        // This abort doesn't pass the inner state on, so it is finished here.
        if (abort->state)
            deleteTask.finish(*abort->state);
        return Result::abort(state);
    }
    return std::nullopt;
}

std::optional<Result> Step::createFolder(const CopyEntry& entry, FolderExistsResolution resolution) {
    FileInfo sourceInfo(entry.source);
    if (auto failure = attempt([&] { sourceInfo = entry.source.readInfo(FileInfoFields::stat); })) {
        if (state.ignored & DoCopyTask::copy) {
            skipUnmadeFolder(entry);
            return std::nullopt;
        }
        // The last argument makes the question name the source folder, which is the one that
        // failed.
        return creationError(entry, resolution, *failure, true);
    }
    const std::uint16_t mode = copiedMode(entry.source, sourceInfo, 0755, state.copierMemo.get());
    // Writable for its owner until its contents are in; the post-order entry gives it mode.
    const std::uint16_t writable = mode | 0700;
    // A folder with mode 0555 is made as 0755, and 0555 is kept in its open record for
    // finishFolder. A mode that already has all three owner bits needs no record.
    if (writable != mode)
        if (auto* open = openFolder(entry.source))
            open->mode = mode;
    std::optional<TovraError> failure = attempt([&] { entry.target.makeFolder(writable); });
    // Only the outermost new folder is remembered, since those below it are recognized by its
    // path. It is set before the attributes are copied, because the folder exists even if that
    // step fails.
    if (!failure && !(state.newFolder && entry.target.hasPrefix(*state.newFolder)))
        state.newFolder = entry.target;
    if (!failure)
        failure = copyFolderAttributes(entry.source, sourceInfo, entry.target, writable);
    if (failure && !(state.ignored & DoCopyTask::copy))
        return creationError(entry, resolution, *failure);
    // With failures ignored, this tells a folder that is missing from one that was made but lacks
    // its attributes; the contents of the latter are still copied.
    if (failure)
        skipUnmadeFolder(entry);
    return std::nullopt;
}

void Step::skipUnmadeFolder(const CopyEntry& entry) {
    state.keptSources = true;
    bool made = false;
    // A check that throws leaves made false, so the contents are passed over.
    attempt([&] { made = targetExists(entry.target); });
    if (!made)
        state.skippedFolder = entry.source;
}

std::optional<Result> Step::folderOperation(const CopyEntry& entry, FolderExistsResolution resolution) {
    // A dangling link holds the name too.
    bool exists = false;
    // A check that fails counts as a free name; making the folder then brings up the actual error.
    attempt([&] { exists = targetExists(entry.target); });
    if (!exists)
        return createFolder(entry, resolution);

    FileInfo sourceInfo(entry.source), targetInfo(entry.target);
    // Both records are read before the resolution is looked at, since the question shows them side
    // by side.
    if (auto failure = attempt([&] {
            sourceInfo = entry.source.readInfo(FileInfoFields::stat);
            targetInfo = entry.target.readInfo(FileInfoFields::stat);
        })) {
        if (state.ignored & DoCopyTask::copy)
            return std::nullopt;
        return creationError(entry, resolution, *failure);
    }
    switch (resolution) {
    case FolderExistsResolution::ask: {
        // The choice is stored for this folder as a pending operation and becomes the rule for
        // later ones only with "Apply to all". Retry examines the target again.
        const auto captured = state;
        return Result::error(std::make_shared<FolderExistsTaskError<DoCopyTask>>(
            sourceInfo, targetInfo, [captured] { return std::optional<State>(captured); },
            [captured, entry, resolution] {
                auto next = captured;
                next.pending = Pending{Pending::CreateDirectory{entry, resolution}};
                return next;
            },
            [captured, entry](FolderExistsResolution chosen, bool applyToAll) {
                auto next = captured;
                if (applyToAll)
                    next.folderExists = chosen;
                next.pending = Pending{Pending::CreateDirectory{entry, chosen}};
                return next;
            }));
    }
    case FolderExistsResolution::skip:
        // Its contents stay out too; in a move their sources stay.
        state.skippedFolder = entry.source;
        state.keptSources = true;
        state.leftOut = true;
        return std::nullopt;
    // The existing folder is used as it is: nothing is made, newFolder stays unset for it, and the
    // walk puts the contents inside.
    case FolderExistsResolution::merge:
        return std::nullopt;
    case FolderExistsResolution::replace:
        break;
    }
    // With source /a/b and target /a, replace would delete the source before it was copied, so
    // this has to be ruled out before the deletion starts.
    if (replacingDeletesSource(entry.source, entry.target)) {
        if (state.ignored & DoCopyTask::intoItself) {
            state.skippedFolder = entry.source;
            state.keptSources = true;
            return std::nullopt;
        }
        // Skip passes over the whole entry only when this folder is its top; for a folder further
        // down the walk goes on.
        return intoItselfError(entry.source, entry.source == state.files[state.index].source);
    }
    // The last argument silences the deletion, which shares this task's context and would
    // otherwise overwrite its title and progress.
    DeleteTask deleteTask{{entry.target}, "Delete", false};
    if (auto result = nestedDeletion(deleteTask, deleteTask.initialState(), entry))
        return result;
    return createFolder(entry, resolution);
}

std::optional<Result> Step::runPending(Pending::CreateDirectory& pending) {
    if (auto result = folderOperation(pending.entry, pending.folderExists))
        return result;
    countItem();
    return std::nullopt;
}

std::optional<Result> Step::runPending(Pending::CopyFile& pending) {
    if (auto result = fileOperation(pending.entry, pending.fileExists))
        return result;
    countItem();
    return std::nullopt;
}

// A resumed copy can be suspended once more or end in a question; copierResult then stores the new
// state, and the item is counted only when the copy is through.
std::optional<Result> Step::runPending(Pending::CopyFileSuspended& pending) {
    auto copierState = pending.copierState;
    if (auto result = copierResult(pending.entry, pending.fileExists, copierState->resume()))
        return result;
    countItem();
    return std::nullopt;
}

std::optional<Result> Step::runPending(Pending::DeleteFile& pending) {
    std::exception_ptr failure;
    // The source may have changed during the pause between copy and deletion, so it is compared
    // again with the state recorded when the copy started.
    if (const auto& copied = pending.copied;
        copied && sourceChanged(copied->entry.source, copied->started, copied->bytes, failure))
        return keepChangedSource(copied->entry, copied->fileExists, copied->copy, failure);
    return deleteSource(pending.file, false);
}

std::optional<Result> Step::runPending(Pending::DeleteEmptyDirectory& pending) {
    return deleteSource(pending.file, true);
}

std::optional<Result> Step::runPending(Pending::DeleteDirectory& pending) {
    if (auto result = nestedDeletion(pending.task, pending.state, pending.folder))
        return result;
    if (!pending.folder)
        return std::nullopt; // the entry at index is moved again
    // The answer is ask and not replace: if something has taken the name since the deletion, it
    // isn't deleted without a new question.
    if (auto result = folderOperation(*pending.folder, FolderExistsResolution::ask))
        return result;
    countItem();
    return std::nullopt;
}

// Tries to move the entry by a rename, which needs no walk. A conflict can lead to another name or
// to the deletion of the old target, after which the loop tries again. An answer given for this
// entry comes in through overrides and wins over the rule in state.
std::variant<Result, Step::MoveOutcome> Step::efficientMove(const CopyEntry& original,
                                                            const Pending::MoveEntry& overrides) {
    CopyEntry entry = original;
    for (int attempts = 0;; ++attempts) {
        const auto& source = entry.source;
        const auto& target = entry.target;
        // A rename can't cross from one base file system to another, so the entry is walked,
        // copied and deleted instead.
        if (baseOf(source.fileSystem()) != baseOf(target.fileSystem()))
            return MoveOutcome::unsupported;

        // A name that differs only in letter case names the same file only when it is the same inode.
        bool caseOnly = false;
        const auto sourceName = source.path().name();
        const auto targetName = target.path().name();
        // Names are the user's text: Unicode's lower case, as case-insensitive file systems see them.
        if (sourceName != targetName &&
            platform::text::lowercased(sourceName) == platform::text::lowercased(targetName) &&
            source.parent() == target.parent())
            caseOnly = replacingDeletesSource(source, target);

        std::optional<std::pair<FileInfo, FileInfo>> conflict;
        auto readConflict = [&] {
            conflict.emplace(source.readInfo(FileInfoFields::stat), target.readInfo(FileInfoFields::stat));
        };
        std::optional<TovraError> failure = attempt([&] {
            // In a change of case only, such as Photo.txt to photo.txt, the target that exists is
            // the source itself and no conflict.
            if (!caseOnly && target.exists()) {
                readConflict();
                return;
            }
            // The plain rename is needed here, since the other one refuses a name that is taken,
            // even by the same file.
            if (caseOnly)
                source.rename(target.path());
            else
                source.renameWithoutReplacing(target.path());
        });
        // Something can take the name between the check and the rename. That failure is turned
        // into an ordinary conflict by reading both files now.
        if (failure && isError(*failure, EEXIST) && !conflict)
            failure = attempt(readConflict);
        if (failure) {
            // Files with the same base can still lie on different volumes, which shows only when
            // the rename is tried.
            if (*failure == GenericErrors::unsupported() || isError(*failure, EXDEV))
                return MoveOutcome::unsupported;
            // The failure is ignored, so the entry counts as dealt with and stays where it is.
            if (state.ignored & DoCopyTask::rename)
                return MoveOutcome::done;
            // With the source in place, a missing entry is the target's folder ("sub/dir/x.txt").
            std::optional<File> missingFolder;
            if (const auto parent = target.parent();
                isError(*failure, ENOENT) && parent && source.exists() && !parent->exists())
                missingFolder = parent;
            return renameError(source, std::make_exception_ptr(*failure), missingFolder);
        }
        if (!conflict)
            return MoveOutcome::done;

        const auto& [sourceInfo, targetInfo] = *conflict;
        const auto captured = state;
        bool replace = false;
        if (sourceInfo.isFolder()) {
            switch (overrides.folderExists.value_or(state.folderExists)) {
            case FolderExistsResolution::ask:
                return Result::error(std::make_shared<FolderExistsTaskError<DoCopyTask>>(
                    sourceInfo, targetInfo, [captured] { return std::optional<State>(captured); },
                    [captured] { return captured; },
                    [captured](FolderExistsResolution chosen, bool applyToAll) {
                        auto next = captured;
                        if (applyToAll)
                            next.folderExists = chosen;
                        // The answer works on the entry at index, which has no walk yet: Skip only
                        // moves on, merge makes the next step walk into the folder without a
                        // rename, and replace comes back as an override for this entry alone.
                        if (chosen == FolderExistsResolution::skip) {
                            next.leftOut = true;
                            ++next.index;
                        } else if (chosen == FolderExistsResolution::merge) {
                            next.pending = Pending{Pending::MergeCurrentEntry{}};
                        } else {
                            next.pending = Pending{Pending::MoveEntry{chosen, std::nullopt}};
                        }
                        return next;
                    }));
            case FolderExistsResolution::skip:
                state.leftOut = true;
                return MoveOutcome::done;
            case FolderExistsResolution::merge:
                return MoveOutcome::merge;
            case FolderExistsResolution::replace:
                replace = true;
                break;
            }
        } else {
            const auto resolution = overrides.fileExists.value_or(state.fileExists);
            // The resolution may depend on the two files, so it is weighed against both records
            // before anything is done.
            switch (decide(resolution, sourceInfo, targetInfo)) {
            case FileCopierDecision::ask:
                return Result::error(std::make_shared<FileExistsTaskError<DoCopyTask>>(
                    sourceInfo, targetInfo, [captured] { return std::optional<State>(captured); },
                    [captured] { return captured; },
                    [captured, sourceInfo = sourceInfo, targetInfo = targetInfo](FileExistsResolution chosen,
                                                                                 bool applyToAll) {
                        auto next = captured;
                        if (applyToAll)
                            next.fileExists = chosen;
                        // The chosen rule is weighed at once, so that one which comes down to
                        // skipping moves on without another attempt.
                        if (decide(chosen, sourceInfo, targetInfo) == FileCopierDecision::skip) {
                            next.leftOut = true;
                            ++next.index;
                        } else {
                            next.pending = Pending{Pending::MoveEntry{std::nullopt, chosen}};
                        }
                        return next;
                    }));
            case FileCopierDecision::skip:
                state.leftOut = true;
                return MoveOutcome::done;
            case FileCopierDecision::addSuffix: {
                std::optional<File> invented;
                attempt([&] { invented = inventCopyName(target, true, true); });
                // An invented name is used on the first pass only. If no new name was found, or
                // the conflict is met again on a later pass, the entry is reported as taken.
                if (!invented || *invented == target || attempts > 0)
                    return renameError(source, std::make_exception_ptr(POSIXErrors::of<EEXIST>()));
                entry.target = *invented;
                continue;
            }
            case FileCopierDecision::replace:
                replace = true;
                break;
            }
        }
        // Limits the replacing when the target keeps coming back: passes 0, 1 and 2 may replace
        // it, and a conflict on pass 3 is reported.
        if (!replace || attempts > 2)
            return renameError(source, std::make_exception_ptr(POSIXErrors::of<EEXIST>()));
        // Has to come before either way of replacing, because both remove what is at the target.
        if (replacingDeletesSource(source, target)) {
            if (state.ignored & DoCopyTask::intoItself)
                return MoveOutcome::done;
            return intoItselfError(source, true);
        }
        if (!sourceInfo.isFolder() && !targetInfo.isFolder()) {
            // File over file: one rename, and the old file stays until the new one is in place.
            if (auto renameFailure = attempt([&] { source.rename(target.path()); })) {
                if (*renameFailure == GenericErrors::unsupported() || isError(*renameFailure, EXDEV))
                    return MoveOutcome::unsupported;
                return renameError(source, std::make_exception_ptr(*renameFailure));
            }
            return MoveOutcome::done;
        }
        // With a folder on either side the target is deleted first, and the next pass renames into
        // the free name. If the deletion pauses, the pending operation without a folder brings the
        // next step back to this entry.
        DeleteTask deleteTask{{target}, "Delete", false};
        if (auto result = nestedDeletion(deleteTask, deleteTask.initialState(), std::nullopt))
            return *result;
    }
}

void Step::dropUnfilledFolder(const CopyEntry& entry, const File& source) {
    if (!openFolder(source))
        return;
    closeFolder(source);
    const File target = targetFor(entry, source);
    // A folder outside newFolder was there before the copy and stays, even when it is empty.
    if (!state.newFolder || !target.hasPrefix(*state.newFolder))
        return;
    // A failed deletion ends the clean-up: the folder stays, and newFolder must go on naming it.
    if (attempt([&] { target.delete_(); }))
        return;
    // The outermost new folder is gone, so later targets can no longer be taken as lying inside
    // it.
    if (target == *state.newFolder)
        state.newFolder.reset();
}

// Goes through the source of the entry at index, or continues a walk an earlier step left in
// state. An item is already consumed when its operation stops, so whatever is still to be done for
// it must be in pending.
std::optional<Result> Step::walk(FolderExistsResolution folderResolution) {
    const auto entry = state.files[state.index];
    // Only kinds and paths: the copier reads each file's status as it opens it.
    if (!state.iterator)
        state.iterator = entry.source.walkKinds();
    while (auto item = state.iterator->next()) {
        const auto kind = item->kind();
        const auto& f = item->file();
        const bool skipped = f && state.skippedFolder && f->hasPrefix(*state.skippedFolder);
        if (skipped) {
            // What lies in a skipped folder is still walked, so that the count keeps up with the
            // scan, but nothing is copied or deleted.
            if (kind == Entry::Kind::file || kind == Entry::Kind::folder)
                countItem();
            // The second visit of the skipped folder comes after all its contents, so the skipping
            // ends exactly here.
            if (kind == Entry::Kind::folderPostOrder && *f == *state.skippedFolder) {
                state.skippedFolder.reset();
                closeFolder(*f);
            }
        } else if (kind == Entry::Kind::file) {
            if (auto result = fileOperation({*f, targetFor(entry, *f)}, state.fileExists))
                return result;
            countItem();
        } else if (kind == Entry::Kind::folder) {
            // The record must exist before folderOperation, which stores the mode in it. The time
            // is read now because in a move the deletion of the contents would change it.
            state.folders.push_back({*f, folderTime(*f), std::nullopt});
            if (auto result = folderOperation({*f, targetFor(entry, *f)}, folderResolution))
                return result;
            countItem();
        } else if (kind == Entry::Kind::folderPostOrder) {
            // The contents are in place, so the mode and time can be set without being disturbed.
            // This uses the source folder too and therefore comes before its deletion.
            finishFolder(*f, targetFor(entry, *f));
            if (auto result = deleteSource(*f, true))
                return result;
        } else if (kind == Entry::Kind::folderError) {
            // Set before the question captures the state, so that the unread folder counts as kept
            // after every answer and also when no question is asked.
            state.keptSources = true;
            dropUnfilledFolder(entry, *f);
            if (!(state.ignored & DoCopyTask::access))
                return ask({.message = "Can't access \"" + locationName(*f) + "\"",
                            .path = locationPath(*f),
                            .error = std::make_exception_ptr(*item->error()),
                            .kind = DoCopyTask::access});
        } else {
            // The walk itself broke, unlike the case above where a single folder failed, so the
            // rest of this entry can't be reached. The iterator goes before the state is captured.
            state.iterator->dispose();
            state.iterator.reset();
            if (state.ignored & DoCopyTask::access) {
                dropEmptyNewFolders(state);
                return std::nullopt;
            }
            return ask({.message = "Can't process \"" + locationName(entry.source) + "\"",
                        .path = locationPath(entry.source),
                        .error = std::make_exception_ptr(*item->error()),
                        .kind = DoCopyTask::access,
                        .skip = [](State& next) {
                            // The order matters: the clean-up needs the index and the open folders
                            // of this entry, and leaveEntry moves on from both.
                            dropEmptyNewFolders(next);
                            leaveEntry(next);
                        }});
        }
        // Each item is complete at this point, so the iterator in state is all that a later step
        // needs to go on.
        if (!context.shouldContinue())
            return Result::pause(state);
    }
    if (state.iterator) {
        state.iterator->dispose();
        state.iterator.reset();
    }
    return std::nullopt;
}

Result Step::run() {
    std::optional<Pending::MoveEntry> moveOverrides;
    if (state.pending) {
        auto pending = std::move(*state.pending);
        // Emptied before the operation runs, because one that stops again stores its successor in
        // the same place.
        state.pending.reset();
        if (std::holds_alternative<Pending::MergeCurrentEntry>(pending.value))
            state.mergingEntry = true;
        // Kept for the entry at index, the first one the loop below deals with.
        if (auto* move = std::get_if<Pending::MoveEntry>(&pending.value))
            moveOverrides = *move;
        auto result = std::visit([this](auto& operation) { return runPending(operation); }, pending.value);
        if (result)
            return *result;
    }
    while (state.index < state.files.size()) {
        const auto entry = state.files[state.index];
        context.setSubtitle(locationName(entry.source));
        // An iterator means that this entry passed the checks below in an earlier step and its
        // walk goes on.
        if (!state.iterator) {
            if (!context.shouldContinue()) {
                // The override was taken out of pending above; without putting it back, a pause
                // here would lose the answer and ask again.
                if (moveOverrides)
                    state.pending = Pending{*moveOverrides};
                return Result::pause(state);
            }
            // A move onto itself has nothing to do and counts as complete. It must come before the
            // next check, which would report the same paths as an error.
            if (isMove() && entry.source == entry.target) {
                finishEntry(true);
                continue;
            }
            if (targetInsideSource(entry)) {
                if (state.ignored & DoCopyTask::intoItself) {
                    finishEntry(false);
                    continue;
                }
                return intoItselfError(entry.source, true);
            }
            // An entry being merged already has its target folder, so the folder around it isn't
            // examined again.
            if (const auto folder = entry.target.parent(); folder && !state.mergingEntry) {
                if (const auto problem = TargetFolderProblem::of(*folder)) {
                    if (!(state.ignored & DoCopyTask::copy))
                        return targetFolderError(entry, *folder, *problem);
                    finishEntry(true);
                    continue;
                }
            }
            if (isMove() && !state.mergingEntry) {
                auto outcome = efficientMove(entry, moveOverrides.value_or(Pending::MoveEntry{}));
                // The answer was given for this entry alone and must not reach the next one.
                moveOverrides.reset();
                if (auto* result = std::get_if<Result>(&outcome))
                    return *result;
                const auto moved = std::get<MoveOutcome>(outcome);
                if (moved == MoveOutcome::done) {
                    finishEntry(true);
                    continue;
                }
                // Stored in state, so a walk that pauses is still a merge when it continues.
                if (moved == MoveOutcome::merge)
                    state.mergingEntry = true;
            }
        }
        // The resolution applies to each folder of the walk, so merging the top folder merges
        // those inside it without further questions.
        if (auto result = walk(state.mergingEntry ? FolderExistsResolution::merge : state.folderExists))
            return *result;
        finishEntry(false);
    }
    return Result::success();
}

} // namespace

void DoCopyTask::prepare(AsyncTaskContext& context) {
    context.setTitle(title);
    context.setSubtitle(subtitle);
    context.setProgress(AsyncTaskProgress::determinate(0));
}

AsyncTaskResult<DoCopyTask> DoCopyTask::run(AsyncTaskContext& context, DoCopyState& state) {
    return Step(*this, context, state).run();
}

void DoCopyTask::finish(DoCopyState& state) {
    // The folders the copies held open.
    if (state.copierMemo) {
        // The memo is shared with the file copies, so the folders are let go here and not with the
        // last copy.
        state.copierMemo->sourceFolder.reset();
        state.copierMemo->targetFolder.reset();
    }
    if (state.iterator) {
        state.iterator->dispose();
        state.iterator.reset();
    }
    // Stopped inside a walk: an aborted copy leaves no empty copies.
    dropEmptyNewFolders(state);
    // Only these two kinds hold something to release: a half-written copy has its copier's state,
    // and a deletion may have an open walk. The others are simply dropped.
    if (state.pending) {
        if (auto* suspended = std::get_if<PendingOperation::CopyFileSuspended>(&state.pending->value))
            suspended->copierState->dispose();
        else if (auto* deletion = std::get_if<PendingOperation::DeleteDirectory>(&state.pending->value))
            deletion->task.finish(deletion->state);
        state.pending.reset();
    }
}

} // namespace tovra
