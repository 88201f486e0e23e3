#include "Tovra/Operations/SymlinkTask.h"

#include "Tovra/FileSystems/FileLocation.h"
#include "Tovra/Operations/TargetFolderProblem.h"
#include "Tovra/TaskErrors/TaskErrors.h"
#include "TovraApi/Errors/POSIXErrors.h"
#include "TovraApi/FileModel/FileInfo.h"
#include "TovraApi/FileModel/FileSystem.h"

#include <functional>

namespace tovra {

namespace {

constexpr std::uint16_t linkMode = 0755;

// The text that leads from the link's folder to the target. On the local disk both folders are taken
// as the kernel reaches them, so that ".." climbs from the real folder of the link.
std::string linkText(const File& target, const File& link) {
    const auto linkFolder = link.parent();
    const auto targetFolder = target.parent();
    if (!linkFolder || !targetFolder)
        return target.path().relativeString(linkFolder ? linkFolder->path() : link.path());
    if (!link.fileSystem()->isLocal())
        return target.path().relativeString(linkFolder->path());
    const auto realTarget = targetFolder->tryCanonicalize().path().appendingComponent(target.path().name());
    return realTarget.relativeString(linkFolder->tryCanonicalize().path());
}

} // namespace

void SymlinkTask::prepare(AsyncTaskContext& context) {
    context.setTitle("Create Symbolic Link");
    context.setProgress(AsyncTaskProgress::determinate(0));
}

AsyncTaskResult<SymlinkTask> SymlinkTask::run(AsyncTaskContext& context, SymlinkState& state) {
    using Result = AsyncTaskResult<SymlinkTask>;
    const auto count = files.size();
    for (auto i = state.index; i < count; ++i) {
        if (!context.shouldContinue())
            return Result::pause(SymlinkState{i, state.ignoreErrors});
        const auto& target = files[i].first;
        const auto& link = files[i].second;
        context.setSubtitle(target.path().name());
        // A link to a file that is gone (a stale row) would dangle: read the file afresh first, not
        // from the record its listing attached. A link that dangles itself is there to link to.
        auto gone = attempt([&] {
            const auto info = target.fileSystem()->get(target.path()).readInfo(FileInfoFields::mode);
            if (!info.contains(FileInfoFields::mode))
                throw POSIXErrors::of<ENOENT>();
        });
        if (gone && !state.ignoreErrors) {
            const SymlinkState here{i, state.ignoreErrors};
            return Result::error(std::make_shared<AbortRetrySkipTaskError<SymlinkTask>>(
                "Can't access \"" + target.path().name() + "\"", std::nullopt, locationPath(target),
                std::make_exception_ptr(*gone), true, [] { return std::optional<SymlinkState>(); },
                [here] { return here; },
                [here](bool applyToAll) {
                    return SymlinkState{here.index + 1, applyToAll};
                }));
        } else if (gone) {
            context.setProgress(AsyncTaskProgress::item(i + 1, count));
            continue;
        }
        auto failure = attempt([&] {
            // A view's files (a flattened tree, disk usage) are files of the file system under it.
            const auto base = fileSystemUnderViews(link.fileSystem());
            if (!base || fileSystemUnderViews(target.fileSystem()) != base)
                throw POSIXErrors::of<EXDEV>();
            link.makeSymbolicLink(linkText(base->get(target.path()), base->get(link.path())), linkMode);
        });
        if (failure && !state.ignoreErrors) {
            const bool crossDevice = *failure == POSIXErrors::of<EXDEV>();
            const SymlinkState here{i, state.ignoreErrors};
            // A link that cannot go where its folder should be: the question names that folder.
            const auto folder = link.parent();
            // A folder that takes nothing explains a failure better than the two file systems do.
            const auto problem = folder ? TargetFolderProblem::of(*folder) : std::nullopt;
            if (problem) {
                std::function<SymlinkState()> retry;
                if (problem->mayAppear)
                    retry = [here] { return here; };
                return Result::error(std::make_shared<AbortRetrySkipTaskError<SymlinkTask>>(
                    "Can't create a symbolic link \"" + target.path().name() + "\"", problem->description,
                    problem->path, nullptr, true, [] { return std::optional<SymlinkState>(); },
                    std::move(retry),
                    [here](bool applyToAll) {
                        return SymlinkState{here.index + 1, applyToAll};
                    }));
            }
            return Result::error(std::make_shared<AbortRetrySkipTaskError<SymlinkTask>>(
                crossDevice ? "Can't create a cross-device symbolic link"
                            : "Can't create a symbolic link \"" + target.path().name() + "\"",
                std::nullopt, locationPath(link), crossDevice ? nullptr : std::make_exception_ptr(*failure),
                true, [] { return std::optional<SymlinkState>(); }, [here] { return here; },
                [here](bool applyToAll) {
                    return SymlinkState{here.index + 1, applyToAll};
                }));
        }
        context.setProgress(AsyncTaskProgress::item(i + 1, count));
    }
    return Result::success();
}

} // namespace tovra
