/*
 * Counts the listed entries on each refresh and writes the totals to the pane's status line,
 * leaving out the entry that leads up.
 */
#include "Tovra/Panes/FileInformationListModelHandler.h"

#include "TovraApi/Plugins/Metrics.h"
#include "TovraApi/UI/ActionContext.h"
#include "TovraApi/UI/MutableListModel.h"
#include "TovraApi/UI/PaneContext.h"
#include "TovraApi/UI/PaneView.h"

#include <cstdint>
#include <string>

namespace tovra {

void FileInformationListModelHandler::modelRefreshed(const ActionContext& context) {
    const auto& pane = context.activePane;
    const auto view = pane ? pane->view() : nullptr;
    if (!view)
        return;
    const auto model = pane->model();
    std::int64_t files = 0, folders = 0, totalSize = 0;
    for (std::int64_t index = 0; index < model->count(); ++index) {
        const ListModelItem item = model->item(index);
        if (item.isUp())
            continue;
        const FileInfo& info = item.info();
        if (info.isPlainFolder()) {
            ++folders;
        } else {
            // Whatever is not a plain folder counts as a file, yet it adds its size just when
            // isFile() holds, so the size can cover fewer entries than the count.
            ++files;
            if (info.isFile())
                totalSize += info.size;
        }
    }

    const std::string size = m_metrics->formatSize(totalSize);
    const std::string fileWord = files == 1 ? "file" : "files";
    const std::string folderWord = folders == 1 ? "folder" : "folders";
    std::string text;
    // Folders alone are shown without a size. An empty list falls to the last branch and reads as
    // 0 files with the size of zero bytes; 3 files and 1 folder take the first.
    if (files >= 1 && folders >= 1)
        text = size + " in " + std::to_string(files) + " " + fileWord + ", also " + std::to_string(folders) +
               " " + folderWord;
    else if (files == 0 && folders >= 1)
        text = std::to_string(folders) + " " + folderWord;
    else
        text = size + " in " + std::to_string(files) + " " + fileWord;
    view->addStatusText(
        std::make_shared<StatusText>("core.files.count", text, StatusText::Position::beginning));
}

} // namespace tovra
