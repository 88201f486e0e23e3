/*
 * Keeps one status text in the active pane's view in step with the size of the folder shown. It
 * starts afresh on each call, then adds or removes the text under the same id.
 */
#include "Tovra/FileSystems/DiskUsageStatusListModelHandler.h"

#include "Tovra/FileSystems/DiskUsageFileSystem.h"
#include "TovraApi/Plugins/Metrics.h"
#include "TovraApi/UI/ActionContext.h"
#include "TovraApi/UI/MutableListModel.h"
#include "TovraApi/UI/PaneContext.h"
#include "TovraApi/UI/PaneView.h"

#include <string>

namespace tovra {

void DiskUsageStatusListModelHandler::locationChanged(const ActionContext& context) {
    const auto& pane = context.activePane;
    const auto view = pane ? pane->view() : nullptr;
    if (!view)
        return;
    constexpr const char* id = statusId;
    const auto folder = pane->model()->folder();
    const auto diskUsage =
        folder ? std::dynamic_pointer_cast<DiskUsageFileSystem>(folder->fileSystem()) : nullptr;
    const auto size = diskUsage ? diskUsage->treeSize(folder->path()) : std::nullopt;
    // Empty both for a folder outside a disk-usage file system and for one without a known tree
    // size, so below this check diskUsage is not null.
    if (!size) {
        view->removeStatusText(id);
        return;
    }
    // A sum that leaves unreadable folders out says so, as their rows and the rows above them do.
    std::string text = m_metrics->formatSize(*size);
    // The sum is then a lower bound: two such folders add ", 2 folders unreadable" after the size.
    if (const auto unreadable = diskUsage->unreadableFolders(folder->path()); unreadable > 0)
        text = "\u2265 " + text + ", " + std::to_string(unreadable) +
               (unreadable == 1 ? " folder unreadable" : " folders unreadable");
    view->addStatusText(std::make_shared<StatusText>(id, std::move(text), StatusText::Position::middle));
}

} // namespace tovra
