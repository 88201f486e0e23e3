/*
 * Unpacks archives through a chain of asynchronous steps, each started from the callback of the
 * one before: invent folder names, cache the archives, find their root folders, copy the roots to
 * the invented targets. The lists of archives, targets and roots run in parallel, so position i
 * means the same archive in each, and the size checks between the steps protect that pairing. Once
 * caching has succeeded, the paths that follow end by deleting the cached copies.
 */
#include "Tovra/Actions/Files/ExtractAction.h"

#include "Tovra/Config/ActionBehaviorConfiguration.h"
#include "Tovra/Operations/CopyNames.h"
#include "Tovra/Operations/CopyTask.h"
#include "Tovra/Operations/InventNameForCopyTask.h"
#include "Tovra/Operations/PrepareExtractionTargetTask.h"
#include "Tovra/Panes/ActiveModel.h"
#include "Tovra/Panes/PaneRefresh.h"
#include "Tovra/Panes/ViewFolderWrites.h"
#include "TovraApi/Configuration/Configuration.h"
#include "TovraApi/FileModel/FileSystemContributor.h"
#include "TovraApi/Tasks/AsyncTaskQueue.h"
#include "TovraApi/UI/ActionContext.h"
#include "TovraApi/UI/Alerts.h"
#include "TovraApi/UI/MutableListModel.h"
#include "TovraApi/UI/PaneContext.h"
#include "TovraApi/UI/WeakActionContext.h"
#include "TovraApi/UI/WindowContext.h"

#include <algorithm>

namespace tovra {

bool ExtractAction::isApplicable(const ActionContext& context) const {
    const auto model = activeModel(context);
    const auto infos = model ? model->activeFileInfos() : std::vector<FileInfo>{};
    // std::all_of is true for an empty range, so without this test the action would be offered
    // with nothing active.
    if (infos.empty())
        return false;
    const auto contributors = m_environment.contributors();
    // One archive contributor per item is enough, and different items may be opened by different
    // ones. A single item that none can open rules out the whole selection.
    return std::all_of(infos.begin(), infos.end(), [&](const FileInfo& info) {
        return std::any_of(contributors.begin(), contributors.end(), [&](const auto& contributor) {
            return contributor->kind() == FileSystemContributorKind::archive &&
                   contributor->canOpen(info.file);
        });
    });
}

namespace {

// The last link of the chain: the roots copied to the targets, the cached copies removed in every outcome.
void copyRoots(const ExtractAction::Environment& environment, const std::vector<File>& roots,
               const std::vector<File>& targets, const std::vector<File>& archives,
               const FileCaching::Result& caching, const WeakActionContext& context) {
    std::vector<CopyEntry> entries;
    // The index is used on both lists, so targets must be at least as long as roots; the caller
    // passes lists of equal size.
    for (std::size_t i = 0; i < roots.size(); ++i)
        entries.push_back({roots[i], targets[i]});
    auto [task, initial] = CopyTask::make(std::move(entries), CopyMode::copy, 0, "Extract");
    const auto sound =
        (*environment.files.configuration())[ActionBehaviorConfiguration::extractCompletionSound()];
    environment.files.taskQueue()->submit(
        std::move(task), std::move(initial), {AsyncTaskRunOption::notification(sound)},
        [caching, archives, window = context.window](std::optional<std::monostate> result) {
            // The copy reads from the cached archives, so they can go only now that it has ended.
            // This stands before the test of result so that an aborted copy removes them too.
            caching.deleteCachedFiles();
            if (result)
                refreshPanesShowingParents(archives, window);
        });
}

} // namespace

void ExtractAction::apply(const ActionContext& context) const {
    const auto model = activeModel(context);
    const auto archives = model ? model->activeFiles() : std::vector<File>{};
    if (archives.empty())
        return;
    // The folders extracted beside the rows of a flattened view would never show in it.
    if (const auto folder = model->folder();
        folder && refuseWritingIntoView(*folder, "extract", m_environment.files.runAlert))
        return;
    std::vector<File> wanted;
    for (const File& archive : archives) {
        const auto parent = archive.parent();
        if (!parent)
            return;
        // For /d/a.zip the wanted folder is /d/a. One archive without a parent stops the action
        // for all, before anything is queued.
        wanted.push_back(parent->resolve(splitNameAndExtension(archive.path().name()).first));
    }
    // The later callbacks capture this copy instead of this, so the chain does not depend on the
    // action staying alive.
    const auto environment = m_environment;
    const auto queue = environment.files.taskQueue();
    queue->submit(
        InventNameForCopyTask{std::move(wanted), "Extract", false}, InventNameForCopyTask::State{},
        [environment, archives, context = context.toWeak()](std::optional<std::vector<CopyEntry>> invented) {
            // A shorter list means some archive got no name. Going on would pair later archives
            // with the wrong targets, so nothing is extracted.
            if (!invented || invented->size() < archives.size())
                return;
            std::vector<File> targets;
            for (const CopyEntry& entry : *invented)
                targets.push_back(entry.target);
            environment.caching->cache(
                archives, [environment, archives, targets, context](FileCaching::Result caching) {
                    if (caching.error) {
                        const auto alert = Alerts::makeError(
                            caching.error, QString::fromStdString("File caching failed for " +
                                                                  FileCaching::namedFiles(archives)));
                        environment.files.runAlert(*alert);
                        return;
                    }
                    PrepareExtractionTargetTask prepare{environment.contributors(), caching.files};
                    environment.files.taskQueue()->submit(
                        std::move(prepare), PrepareExtractionTargetTask::State{},
                        [environment, archives, targets, caching,
                         context](std::optional<std::vector<File>> roots) {
                            // With three targets and two roots there is no telling which archive
                            // is absent, so nothing is copied. copyRoots is not reached here,
                            // hence the cached files are deleted on the spot.
                            if (!roots || roots->empty() || roots->size() != targets.size()) {
                                caching.deleteCachedFiles();
                                return;
                            }
                            copyRoots(environment, *roots, targets, archives, caching, context);
                        });
                });
        });
}

} // namespace tovra
