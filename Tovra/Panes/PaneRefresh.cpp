/*
 * Finds the panes whose list shows a given folder and brings them up to date after files have
 * changed. The calls narrow step by step: files become their distinct parent folders, a folder is
 * offered to the panes of a window, and a pane's model decides by comparing folders whether
 * anything happens.
 */
#include "Tovra/Panes/PaneRefresh.h"

#include "TovraApi/UI/MutableListModel.h"
#include "TovraApi/UI/PaneContext.h"
#include "TovraApi/UI/PaneManager.h"
#include "TovraApi/UI/WindowContext.h"

#include <algorithm>

namespace tovra {

void refreshPaneShowingFolder(PaneContext& pane, const File& folder,
                              const std::optional<std::string>& nameToSelect) {
    const auto model = pane.model();
    if (!model || model->folder() != folder)
        return;
    if (!nameToSelect) {
        model->refresh(true);
        return;
    }
    // A name already listed costs a cursor move; the refresh runs when moveCursor returns false.
    if (!model->moveCursor(*nameToSelect))
        model->refresh(true, nameToSelect);
}

namespace {

std::vector<File> parentsOf(const std::vector<File>& files) {
    std::vector<File> folders;
    for (const File& file : files) {
        const auto parent = file.parent();
        // Keeps first-seen order: /a/x, /a/y and /b/z give /a, /b. A file without a parent adds
        // nothing.
        if (parent && std::find(folders.begin(), folders.end(), *parent) == folders.end())
            folders.push_back(*parent);
    }
    return folders;
}

} // namespace

void refreshPanesShowingParents(const WindowContext& window, const std::vector<File>& files) {
    for (const File& folder : parentsOf(files))
        refreshPanesShowingFolder(window, folder, std::nullopt);
}

void refreshPanesShowingParents(const std::vector<File>& files, const std::weak_ptr<WindowContext>& window) {
    // Locked inside the loop, so the window is not kept alive between folders.
    for (const File& folder : parentsOf(files))
        if (const auto strong = window.lock())
            refreshPanesShowingFolder(*strong, folder, std::nullopt);
}

void refreshPanesShowingFolder(const WindowContext& window, const File& folder,
                               const std::optional<std::string>& nameToSelect) {
    const auto panes = window.panes();
    if (!panes)
        return;
    panes->forEachPane([&](const std::shared_ptr<PaneContext>& pane) {
        refreshPaneShowingFolder(*pane, folder, nameToSelect);
        return true;
    });
}

} // namespace tovra
