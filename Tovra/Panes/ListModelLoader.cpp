/*
 * Resolves a location, lists it on a worker and brings the outcome back to the main queue. load()
 * records the newest task in a shared state and starts listFolder(), which calls resolveFolder(),
 * then parentInfo(), then reads the children. What these steps throw becomes the TovraError half
 * of the outcome, except a failure to read the go-up target. The shared state is touched on the
 * main thread alone, so it has no lock, and the worker carries just a weak pointer to it: an
 * outcome that finds the state gone is dropped.
 */
#include "Tovra/Panes/ListModelLoader.h"

#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Dispatch/GlobalQueue.h"
#include "Tovra/FileSystems/LocalFileSystemImpl.h"
#include "Tovra/FileSystems/ParallelBatches.h"
#include "TovraApi/Errors/POSIXErrors.h"
#include "TovraApi/FileModel/FileSystem.h"

#include <algorithm>
#include <cerrno>
#include <exception>

namespace tovra {

const FileInfoFields ListModelLoader::folderInfoFields = FileInfoFields::stat | FileInfoFields::icon |
                                                         FileInfoFields::darwinAttributes |
                                                         FileInfoFields::deviceInfo;
// The stat fields do double duty: readChildInfos() takes their absence from an answer as the sign
// that the entry is gone.
const FileInfoFields ListModelLoader::childInfoFields =
    FileInfoFields::stat | FileInfoFields::hiddenAttribute | FileInfoFields::darwinAttributes;

struct ListModelLoader::State {
    // The newest task until its outcome arrives, null otherwise.
    std::shared_ptr<FolderLoadingTask> activeTask;
};

ListModelLoader::ListModelLoader() : m_state(std::make_shared<State>()) {}

ListModelLoader::~ListModelLoader() = default;

bool ListModelLoader::hasActiveTask() const {
    return m_state->activeTask != nullptr;
}

// The worker gets the name the task came with; a name taken over from the older task is filled in
// on the main queue, when the listing itself yields none.
void ListModelLoader::load(std::shared_ptr<FolderLoadingTask> task) {
    const auto ownName = task->nameToSelect;
    if (auto& old = m_state->activeTask) {
        // The older listing still runs to its end, and its outcome then goes to this empty
        // handler.
        old->handler = [](FolderLoadingTask::Outcome) {};
        // Names pass along a chain: load A with "x", then B and C without a name, and C still
        // selects "x".
        if (!task->nameToSelect && old->nameToSelect)
            task->nameToSelect = old->nameToSelect;
    }
    m_state->activeTask = task;
    std::weak_ptr<State> weakState = m_state;
    platform::globalQueue().async([task, ownName, weakState] {
        FolderLoadingTask::Outcome outcome = [&]() -> FolderLoadingTask::Outcome {
            const platform::BlockingScope listing; // the disk, or a remote file system
            try {
                return listFolder(*task->ptr, ownName);
            } catch (...) {
                return TovraError::from(std::current_exception());
            }
        }();
        platform::mainQueue().async([task, weakState, outcome = std::move(outcome)]() mutable {
            const auto state = weakState.lock();
            if (!state)
                return;
            // Cleared before the handler runs, so hasActiveTask() is already false inside it and a
            // load() made there is not wiped out. An older task finds another one here and leaves
            // it alone.
            if (state->activeTask == task)
                state->activeTask.reset();
            if (auto* data = std::get_if<ModelData>(&outcome); data && !data->nameToSelect)
                data->nameToSelect = task->nameToSelect;
            const auto handler = task->handler;
            handler(std::move(outcome));
        });
    });
}

// Loops until it has a folder to list, replacing the name to select on each step up. The returned
// info belongs to the path as reached, not to a link's target.
ListModelLoader::Resolved ListModelLoader::resolveFolder(const FilePointer& ptr,
                                                         std::optional<std::string> nameToSelect) {
    auto resolved = ptr.deserialize();
    if (!resolved)
        throw POSIXErrors::of<ENOTDIR>();
    File file = std::move(*resolved);
    // Each pass goes up one level or answers.
    for (;;) {
        // With /a existing and /a/b missing, /a/b/c goes up twice, setting the name to "c" and
        // then "b", and /a is listed with the cursor meant for "b".
        if (!file.exists()) {
            if (auto parent = file.parent()) {
                nameToSelect = file.path().name();
                file = std::move(*parent);
                continue;
            }
            // At the top of a file system that lies in a file, the walk goes on in the folder
            // around that file. Without such a folder the missing file falls through to readInfo()
            // below.
            if (auto container = file.fileSystem()->parent()) {
                if (auto holder = container->parent()) {
                    nameToSelect = container->path().name();
                    file = std::move(*holder);
                    continue;
                }
            }
        }
        auto info = file.readInfo(folderInfoFields);
        if (info.isSymbolicLink()) {
            const auto target = file.canonicalize();
            // A link that resolves to itself cannot be followed further and is returned as it is,
            // without the folder test.
            if (target == file)
                return {std::move(info), std::move(nameToSelect)};
            if (target.readInfo(FileInfoFields::mode).isFolder())
                return {std::move(info), std::move(nameToSelect)};
            throw POSIXErrors::of<ENOTDIR>();
        }
        // The root counts as listable even when its info does not say folder.
        if (info.isFolder() || file.path() == file.fileSystem()->root().path())
            return {std::move(info), std::move(nameToSelect)};
        auto parent = file.parent();
        if (!parent)
            throw POSIXErrors::of<ENOTDIR>();
        // For /a/notes.txt the loop goes on with /a and the name "notes.txt", which replaces a
        // name the caller gave.
        nameToSelect = file.path().name();
        file = std::move(*parent);
    }
}

std::optional<FileInfo> ListModelLoader::parentInfo(const File& folder) {
    if (const auto parent = folder.parent())
        return parent->readInfo(folderInfoFields);
    const auto& fileSystem = folder.fileSystem();
    // Without a parent, only a root may look for a containing file; other paths get no go-up row.
    if (folder.path() != fileSystem->root().path())
        return std::nullopt;
    if (const auto container = fileSystem->parent()) {
        if (const auto holder = container->parent())
            return holder->readInfo(folderInfoFields);
    }
    return std::nullopt;
}

namespace {

// Reads the entries' information, in parallel batches for a large folder (one status call each; the
// calls wait on the disk, not on the processor). Order is kept; the first error fails the whole read.
// An entry without status fields is gone: it is left out.
std::vector<FileInfo> readChildInfos(FileSystem& fileSystem, const std::vector<File>& files) {
    // Each batch writes only its own slots, so the workers need no lock and the positions keep the
    // listing's order.
    std::vector<std::optional<FileInfo>> infos(files.size());
    runInParallelBatches(files.size(), 256, [&](std::size_t begin, std::size_t end) {
        for (auto i = begin; i < end; ++i)
            infos[i] =
                fileSystem.readInfo(files[i].path(), files[i].data(), ListModelLoader::childInfoFields);
    });
    std::vector<FileInfo> children;
    children.reserve(files.size());
    for (auto& info : infos) {
        if (!(info->fields & FileInfoFields::stat).isEmpty())
            children.push_back(std::move(*info));
    }
    return children;
}

} // namespace

ModelData ListModelLoader::listFolder(const FilePointer& ptr, std::optional<std::string> nameToSelect) {
    auto resolved = resolveFolder(ptr, std::move(nameToSelect));
    std::optional<FileInfo> parent;
    try {
        parent = parentInfo(resolved.folder.file);
    } catch (...) {
        // Only the go-up row is lost.
    }
    auto& fileSystem = *resolved.folder.fileSystem();
    std::vector<FileInfo> children;
    std::optional<TovraError> incomplete;
    // The local file system lists and reads in one call; others are iterated first and read
    // afterwards.
    if (auto* local = dynamic_cast<LocalFileSystemImpl*>(&fileSystem)) {
        children = local->readChildInfos(resolved.folder.path());
    } else {
        const auto iterator = fileSystem.getChildren(resolved.folder.path(), resolved.folder.file.data());
        std::vector<File> files;
        try {
            while (auto child = iterator->next())
                files.push_back(std::move(*child));
        } catch (...) {
            // The iterator is disposed on the failing path too, before the error goes on to the
            // caller.
            iterator->dispose();
            throw;
        }
        // The entries of a listing that ended early on purpose are shown, and why it ended.
        incomplete = iterator->incompleteness();
        iterator->dispose();
        children = readChildInfos(fileSystem, files);
    }
    return ModelData{std::make_shared<const LoadedFolder>(
                         LoadedFolder{std::move(resolved.folder), std::move(parent), std::move(children)}),
                     std::move(resolved.nameToSelect), std::move(incomplete)};
}

} // namespace tovra
