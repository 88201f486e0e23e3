#include "Tovra/Operations/AnalyzeDiskUsageTask.h"

#include "Tovra/FileSystems/FileLocation.h"
#include "Tovra/Operations/ReleaseIterator.h"
#include "Tovra/TaskErrors/TaskErrors.h"
#include "TovraApi/FileModel/FileSystem.h"
#include "TovraApi/FileModel/StatFileMetadata.h"

#include <algorithm>

namespace tovra {

namespace {

using Entry = RecursiveFileIteratorEntry;

// From the walk's status record when the file carries one; otherwise read. Unknown sizes count as 0.
std::int64_t sizeOf(const File& file) {
    if (const auto* stat = dynamic_cast<const StatFileMetadata*>(file.data().get()))
        return std::max<std::int64_t>(stat->size(), 0);
    std::int64_t size = 0;
    attempt([&] {
        const auto info = file.readInfo(FileInfoFields::size);
        if (info.fields.contains(FileInfoFields::size))
            size = std::max<std::int64_t>(info.size, 0);
    });
    return size;
}

// Closes the top folder into the one below it. The bottom item stays.
void pop(std::vector<AnalyzeDiskUsageTask::StackItem>& stack) {
    if (stack.size() < 2)
        return;
    auto item = std::move(stack.back());
    stack.pop_back();
    auto& parent = stack.back().node;
    // An unknown size (an unreadable folder's) adds nothing; the folder is counted as left out instead.
    parent.size += std::max<std::int64_t>(item.node.size, 0);
    parent.unreadableFolders += item.node.unreadableFolders;
    parent.children().insertOrAssign(item.name, std::move(item.node));
}

// The bottom item's node with every folder still open closed into it, as far as each was gathered.
DiskUsageNode tree(std::vector<AnalyzeDiskUsageTask::StackItem> stack) {
    while (stack.size() > 1)
        pop(stack);
    return std::move(stack.front().node);
}

} // namespace

void AnalyzeDiskUsageTask::prepare(AsyncTaskContext& context) {
    context.setTitle("Analyze Disk Usage");
    context.setSubtitle(dir.path().name());
    context.setProgress(AsyncTaskProgress::indeterminate());
}

AsyncTaskResult<AnalyzeDiskUsageTask> AnalyzeDiskUsageTask::run(AsyncTaskContext& context,
                                                                AnalyzeDiskUsageState& state) {
    using Result = AsyncTaskResult<AnalyzeDiskUsageTask>;
    if (auto* success = std::get_if<Success>(&state))
        return Result::success(success->tree);
    if (std::holds_alternative<Abort>(state))
        return Result::abort();
    if (auto* progress = std::get_if<Progress>(&state))
        return walk(context, std::move(*progress));
    Progress progress;
    progress.stack.push_back(StackItem{dir.path().name(), DiskUsageNode(0)});
    progress.iterator = dir.walk();
    return walk(context, std::move(progress));
}

AsyncTaskResult<AnalyzeDiskUsageTask> AnalyzeDiskUsageTask::walk(AsyncTaskContext& context,
                                                                 Progress progress) const {
    using Result = AsyncTaskResult<AnalyzeDiskUsageTask>;
    const std::size_t dirDepth = dir.path().nonRootComponents().size();
    while (auto entry = progress.iterator->next()) {
        auto& stack = progress.stack;
        switch (entry->kind()) {
        case Entry::Kind::file:
            stack.back().node.size += sizeOf(*entry->file());
            break;
        case Entry::Kind::folder:
            stack.push_back(StackItem{entry->file()->path().name(), DiskUsageNode(0)});
            break;
        case Entry::Kind::folderPostOrder:
            pop(stack);
            break;
        case Entry::Kind::folderError: {
            // Some walks report an unreadable folder after entering it, others in place of entering it:
            // one item per folder from dir down to it, above the bottom item, means it was entered.
            const auto& path = entry->file()->path();
            const std::size_t depth = path.nonRootComponents().size() - dirDepth;
            // Either way its size is unknown, not zero (an empty folder's): a folder entered and then
            // refused (the local walk's EACCES) may have been read in part or not at all. What was read of
            // its subfolders stays as their nodes.
            if (stack.size() != depth + 2)
                stack.push_back(StackItem{path.name(), DiskUsageNode(0)});
            stack.back().node.size = -1;
            stack.back().node.unreadableFolders += 1;
            pop(stack);
            break;
        }
        case Entry::Kind::error: {
            const auto captured = progress;
            return Result::error(std::make_shared<AbortSkipTaskError<AnalyzeDiskUsageTask>>(
                "Can't analyze directory \"" + locationName(dir) + "\"", std::nullopt, locationPath(dir),
                std::make_exception_ptr(*entry->error()), false,
                [captured] { return std::optional<AnalyzeDiskUsageState>(captured); },
                [captured](bool) -> AnalyzeDiskUsageState {
                    auto iterator = captured.iterator;
                    releaseIterator(iterator);
                    return Success{tree(captured.stack)};
                }));
        }
        }
        if (!context.shouldContinue())
            return Result::pause(std::move(progress));
    }
    return Result::success(tree(std::move(progress.stack)));
}

void AnalyzeDiskUsageTask::finish(AnalyzeDiskUsageState& state) {
    if (auto* progress = std::get_if<Progress>(&state))
        releaseIterator(progress->iterator);
}

} // namespace tovra
