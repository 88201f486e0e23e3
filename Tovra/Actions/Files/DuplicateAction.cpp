/*
 * Duplicates files in two queued steps: one task invents a target name for each file, and its
 * completion callback builds and queues the copy task from the resulting entries. The second step
 * cannot be prepared earlier, because the targets are known only when the first has finished. When
 * the copy is done, the panes showing the folder are refreshed.
 */
#include "Tovra/Actions/Files/DuplicateAction.h"

#include "Tovra/Config/ActionBehaviorConfiguration.h"
#include "Tovra/Operations/CopyTask.h"
#include "Tovra/Operations/InventNameForCopyTask.h"
#include "Tovra/Panes/ActiveModel.h"
#include "Tovra/Panes/PaneRefresh.h"
#include "Tovra/Panes/SubmitFileTask.h"
#include "Tovra/Panes/ViewFolderWrites.h"
#include "TovraApi/Configuration/Configuration.h"
#include "TovraApi/UI/ActionContext.h"
#include "TovraApi/UI/MutableListModel.h"
#include "TovraApi/UI/PaneContext.h"

namespace tovra {

const std::shared_ptr<DuplicateAction>& DuplicateAction::shared() {
    static const auto action = std::make_shared<DuplicateAction>(FileActionEnvironment::standard());
    return action;
}

bool DuplicateAction::isApplicable(const ActionContext& context) const {
    const auto model = activeModel(context);
    return model && model->hasActiveFiles();
}

void DuplicateAction::apply(const ActionContext& context) const {
    const auto model = activeModel(context);
    const auto folder = model ? model->folder() : std::nullopt;
    if (!folder)
        return;
    // The files are fetched before the view check so that an empty list ends quietly, without the
    // alert that refuseWritingIntoView may run.
    auto files = model->activeFiles();
    // A flattened view never shows the copies beside its rows.
    if (files.empty() || refuseWritingIntoView(*folder, "duplicate", m_environment.runAlert))
        return;
    const auto queue = m_environment.taskQueue();
    // The copy follows the invented names, also when every file was skipped.
    queue->submit(
        InventNameForCopyTask{std::move(files), "Duplicate", true}, InventNameForCopyTask::State{},
        [environment = m_environment, queue, context = context.toWeak(),
         folder = *folder](std::optional<std::vector<CopyEntry>> entries) {
            // No value means the invention did not finish; an empty list is a value and still goes
            // on to the copy.
            if (!entries)
                return;
            auto [task, initial] = CopyTask::make(std::move(*entries), CopyMode::copy, 0, "Duplicate");
            // The sound setting is read only now, so a change made while names were being invented
            // still counts.
            const auto sound =
                (*environment.configuration())[ActionBehaviorConfiguration::duplicateCompletionSound()];
            submitFileTask(*queue, std::move(task), std::move(initial),
                           {AsyncTaskRunOption::notification(sound)}, context,
                           [folder](WindowContext& window, const std::monostate&) {
                               refreshPanesShowingFolder(window, folder, std::nullopt);
                           });
        });
}

} // namespace tovra
