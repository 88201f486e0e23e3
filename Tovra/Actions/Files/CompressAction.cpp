/*
 * Packs files into a new zip archive through a chain of queued tasks. apply settles the sources
 * and the destination, asking for a name when no target is given, and both ways end in start. From
 * there each completion handler submits the next task: make a temporary file, open an archive over
 * it, copy the sources in, move the file into place, delete what is left. CompressChain carries
 * the state of one run and is copied from handler to handler, so runs share nothing through it. A
 * failure once the temporary file exists leads to its deletion.
 */
#include "Tovra/Actions/Files/CompressAction.h"

#include "Tovra/Config/ActionBehaviorConfiguration.h"
#include "Tovra/Operations/CopyTask.h"
#include "Tovra/Operations/CreateTempFileTask.h"
#include "Tovra/Operations/CreateZipArchiveTask.h"
#include "Tovra/Operations/DeleteTask.h"
#include "Tovra/Panes/ActiveModel.h"
#include "Tovra/Panes/PaneRefresh.h"
#include "Tovra/Panes/ViewFolderWrites.h"
#include "Tovra/Popups/InputBox.h"
#include "TovraApi/Configuration/Configuration.h"
#include "TovraApi/FileModel/Compressor.h"
#include "TovraApi/FileModel/LocalFileSystem.h"
#include "TovraApi/Plugins/FrameworkGlobals.h"
#include "TovraApi/Plugins/GlobalContext.h"
#include "TovraApi/Tasks/AsyncTaskQueue.h"
#include "TovraApi/UI/ActionContext.h"
#include "TovraApi/UI/MutableListModel.h"
#include "TovraApi/UI/PaneContext.h"
#include "TovraApi/UI/WeakActionContext.h"
#include "TovraApi/UI/WindowContext.h"

namespace tovra {

namespace {

// The links of one run after the temporary file exists; each completion takes the next.
struct CompressChain {
    // Weak: the queue holds the handlers that hold the chain.
    std::weak_ptr<AsyncTaskQueue> queue;
    // Held weakly, so a run neither keeps the window alive nor needs it to finish the archive.
    WeakActionContext context;
    std::vector<File> sources;
    File destination;
    File temporary;
    // Read when the move is submitted.
    std::function<std::optional<std::string>()> sound;

    // Removes the temporary file; after a successful move it is already gone, which counts as done.
    void deleteTemporary() const {
        const auto tasks = queue.lock();
        if (!tasks)
            return;
        DeleteTask task{{temporary}, "Delete", true};
        // The state has to be taken before the task is moved into the queue.
        auto state = task.initialState();
        tasks->submit(std::move(task), std::move(state), std::vector<AsyncTaskRunOption>{});
    }

    // root is the top folder of the archive opened over the temporary file, so copying into it is
    // what fills the archive.
    void copyInto(const File& root) const {
        const auto tasks = queue.lock();
        if (!tasks)
            return;
        std::vector<CopyEntry> entries;
        entries.reserve(sources.size());
        for (const File& source : sources)
            entries.push_back(CopyEntry::intoFolder(source, root));
        auto [task, state] = CopyTask::make(std::move(entries), CopyMode::copy, 0, "Compress");
        // The handler takes a copy of the chain, because this one lives inside a handler that may
        // be gone when the copy finishes.
        tasks->submit(std::move(task), std::move(state), {},
                      [chain = *this](std::optional<std::monostate> done) {
                          if (done)
                              chain.moveIntoPlace();
                          else
                              chain.deleteTemporary();
                      });
    }

    void moveIntoPlace() const {
        const auto tasks = queue.lock();
        if (!tasks)
            return;
        auto [task, state] =
            CopyTask::make({CopyEntry{temporary, destination}}, CopyMode::move, 0, "Compress");
        // Only this task carries the completion sound, so it stands for the whole run; an empty
        // sound function counts as no sound.
        tasks->submit(std::move(task), std::move(state),
                      {AsyncTaskRunOption::notification(sound ? sound() : std::nullopt)},
                      [chain = *this](std::optional<std::monostate> done) {
                          // Comes before the test of done so that a failed move cleans up as well.
                          chain.deleteTemporary();
                          if (!done)
                              return;
                          // If the window has closed meanwhile, the archive is in place and only
                          // the refresh is left out.
                          const auto folder = chain.destination.parent();
                          const auto window = chain.context.window.lock();
                          if (folder && window)
                              refreshPanesShowingFolder(*window, *folder, chain.destination.path().name());
                      });
    }
};

} // namespace

// The fields are functions so that queue, compressors and sound are looked up during each run, not
// when the action is built.
CompressAction::Environment
CompressAction::standardEnvironment(std::function<std::vector<std::shared_ptr<Compressor>>()> compressors) {
    Environment environment;
    environment.taskQueue = [] { return globalContext()->taskQueue(); };
    environment.localFileSystem = [] { return std::shared_ptr<LocalFileSystem>(); };
    environment.compressors = std::move(compressors);
    environment.completionSound = []() -> std::optional<std::string> {
        const auto configuration = globalContext()->configuration();
        if (!configuration)
            return std::nullopt;
        return (*configuration)[ActionBehaviorConfiguration::compressCompletionSound()];
    };
    return environment;
}

CompressAction::CompressAction(Environment environment) : m_environment(std::move(environment)) {}

ActionParameters CompressAction::parameters() const {
    return {{"src", KeyDoc("Source files", KeyDoc::TypeConstraints::array)},
            {"target", KeyDoc("Target folder", KeyDoc::TypeConstraints::string)}};
}

bool CompressAction::isApplicable(const ActionContext& context) const {
    const auto model = activeModel(context);
    return (model && model->hasActiveFiles()) || context.args.hasSource();
}

// The source's own extension stays: "notes.txt" gives "notes.txt.zip".
std::string CompressAction::defaultArchiveName(const std::vector<File>& sources) {
    if (sources.size() == 1)
        return sources.front().path().name() + ".zip";
    return "Archive.zip";
}

// Sources given as an argument win over the selection, even an empty list, which then ends the
// call. With a target no pane or window is needed; without one both the active folder and a window
// are, since the prompt is a sheet on that window.
void CompressAction::apply(const ActionContext& context) const {
    const auto model = activeModel(context);
    std::vector<File> sources;
    if (auto given = context.args.getSources())
        sources = std::move(*given);
    else if (model)
        sources = model->activeFiles();
    if (sources.empty())
        return;
    const auto weak = context.toWeak();
    if (const auto target = context.args.getTarget()) {
        compress(weak, std::move(sources), *target);
        return;
    }
    const auto folder = model ? model->folder() : std::nullopt;
    if (!folder || !context.window)
        return;
    makePrompt(weak, std::move(sources), *folder)->beginSheet(context.window->nativeWindow());
}

// The handlers capture copies of the environment and the sources, not this, so the box does not
// depend on the action's lifetime. The default name goes in and comes out as bytes, which lets a
// name that is not UTF-8 pass through unchanged.
std::shared_ptr<InputBox> CompressAction::makePrompt(const WeakActionContext& context,
                                                     std::vector<File> sources, const File& folder) const {
    auto box = InputBox::make("Compress", "Zip archive name", "Compress", "Cancel", QString());
    box->setDefaultBytes(defaultArchiveName(sources));
    box->cancelHandler = [](InputBox& self) { self.close(); };
    box->okHandler = [environment = m_environment, context, sources = std::move(sources),
                      folder](InputBox& self, const QString& text) {
        // Empty text leaves the box open for another try.
        if (text.isEmpty())
            return;
        // Read the bytes before the box is closed.
        const auto destination = folder.resolve(self.textBytes());
        self.close();
        start(environment, context, sources, destination);
    };
    return box;
}

void CompressAction::compress(const WeakActionContext& context, std::vector<File> sources,
                              const File& destination) const {
    start(m_environment, context, std::move(sources), destination);
}

void CompressAction::start(const Environment& environment, const WeakActionContext& context,
                           std::vector<File> sources, const File& destination) {
    const auto queue = environment.taskQueue ? environment.taskQueue() : nullptr;
    if (!queue || sources.empty())
        return;
    // Refusing here, before the first task, means that no temporary file has to be cleaned up. A
    // destination without a parent skips the check.
    if (const auto folder = destination.parent(); folder && refuseWritingIntoView(*folder, "compress"))
        return;
    // The second destination is only a placeholder for temporary. Until the first handler replaces
    // it, deleteTemporary must not be called, as it would delete the destination.
    CompressChain chain{queue,       context,     std::move(sources),
                        destination, destination, environment.completionSound};
    auto compressors =
        environment.compressors ? environment.compressors() : std::vector<std::shared_ptr<Compressor>>{};
    CreateTempFileTask create{environment.localFileSystem ? environment.localFileSystem() : nullptr};
    // The lambda is mutable because it fills in the chain and moves the compressors out, so it is
    // good for one call only.
    queue->submit(
        std::move(create), CreateTempFileTask::TempFileName{"compress", ".zip"},
        [chain = std::move(chain), compressors = std::move(compressors)](std::optional<File> file) mutable {
            if (!file)
                return;
            const auto tasks = chain.queue.lock();
            if (!tasks)
                return;
            // Must be set before the next submit, whose handler copies the chain as it stands.
            chain.temporary = *file;
            tasks->submit(CreateZipArchiveTask{std::move(compressors)}, *file,
                          [chain](std::optional<File> root) {
                              if (root)
                                  chain.copyInto(*root);
                              else
                                  chain.deleteTemporary();
                          });
        });
}

} // namespace tovra
