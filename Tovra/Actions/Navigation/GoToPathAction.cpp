#include "Tovra/Actions/Navigation/GoToPathAction.h"

#include "Platform/Dispatch/GlobalQueue.h"
#include "Platform/Dispatch/MainQueue.h"
#include "Tovra/FileSystems/FileLocation.h"
#include "Tovra/Panes/ActiveModel.h"
#include "Tovra/Popups/CompletionTextField.h"
#include "Tovra/Popups/FilePathCompleter.h"
#include "TovraApi/Errors/TovraError.h"
#include "TovraApi/FileModel/FileInfo.h"
#include "TovraApi/FileModel/FileSystem.h"
#include "TovraApi/FileModel/FileUrl.h"
#include "TovraApi/FileModel/LocalFileSystem.h"
#include "TovraApi/UI/ActionContext.h"
#include "TovraApi/UI/MutableListModel.h"
#include "TovraApi/UI/PaneContext.h"
#include "TovraApi/UI/WindowContext.h"

#include <exception>
#include <optional>

namespace tovra {

namespace {

// The folder a view shows, on the file system underneath it (the folder itself when it is no view).
File realFolder(File folder) {
    while (const auto underlying =
               folder.fileSystem() ? folder.fileSystem()->underlyingFileSystem() : nullptr)
        folder = underlying->get(folder.path());
    return folder;
}

} // namespace

const std::shared_ptr<GoToPathAction>& GoToPathAction::shared() {
    static const auto action =
        std::make_shared<GoToPathAction>(Environment{{}, [] { return localFileSystem()->root(); }});
    return action;
}

std::shared_ptr<TextInputDialog> GoToPathAction::prompt(const ActionContext& context) const {
    const auto model = activeModel(context);
    const auto info = model ? model->folderInfo() : std::nullopt;
    const File shown = info ? info->file : m_environment.localRoot();
    // A typed path names a real folder: in a view (a flattened tree, disk usage) it is looked up on the file
    // system underneath, so that the pane lists, names and acts on the same folder.
    const File start = realFolder(shown);
    // A folder of another file system (an archive on a local disk carries that disk's device) is not local.
    const bool isLocal =
        !info || (info->deviceInfo && info->deviceInfo->flags().contains(StorageDeviceFlags::local) &&
                  start.fileSystem() && start.fileSystem()->isLocal());

    auto dialog = TextInputDialog::make(m_environment.dialog);
    dialog->titleText = "Go to Path";
    dialog->labelText = "Path:";
    dialog->proceedText = "Go";
    // The field shows the path visibly (a line feed as its symbol, a byte that is not UTF-8 by its value) and
    // gives back its bytes.
    dialog->inputText = locationPath(start);
    dialog->proceedAction = [shown, start, isLocal, localRoot = m_environment.localRoot,
                             pane = std::weak_ptr<PaneContext>(context.activePane)](TextInputDialog& dialog) {
        const std::string text = dialog.inputText;
        if (text.empty())
            return;
        dialog.close();
        const auto load = [pane](const File& file) {
            const auto target = pane.lock();
            if (const auto targetModel = target ? target->model() : nullptr)
                targetModel->load(file);
        };
        // Text with a zero byte names no file.
        std::optional<File> target, outside;
        try {
            const auto atLocation = fileAtLocationText(start, text);
            target = atLocation ? *atLocation : start.resolveTypedText(text);
            if (!atLocation && !isLocal && localRoot &&
                (text.starts_with('/') || text == "~" || text.starts_with("~/") ||
                 FileUrl::hasFilePrefix(text)))
                outside = localRoot().resolveTypedText(text);
        } catch (const TovraError&) {
        }
        if (!target)
            return;
        // The view's own folder, confirmed as it is, loads the view again.
        if (target->path() == shown.path() && !outside) {
            load(shown);
            return;
        }
        if (!outside) {
            load(*target);
            return;
        }
        // Outside a local folder, a full path that is not there but on the local disk leads out (of an
        // archive, say). Both are looked up off the main thread.
        platform::ThreadPool::global().async([target = *target, outside = *outside, load] {
            const auto exists = [](const File& file) {
                try {
                    return file.exists();
                } catch (const std::exception&) {
                    return false;
                }
            };
            const File chosen = !exists(target) && exists(outside) ? outside : target;
            platform::MainQueue::shared().async([chosen, load] { load(chosen); });
        });
    };
    dialog->validator = [start, isLocal](const std::string& text, const std::atomic<bool>&) {
        if (text.empty())
            return false;
        if (!isLocal)
            return true;
        try {
            return resolveLocationText(start, text).exists();
        } catch (const TovraError&) {
            return false;
        }
    };
    // The program's own text for a folder inside an archive names no folder of the disk: the prompt says so.
    dialog->refusalReason = [start, isLocal](const std::string& text) -> std::string {
        if (!isLocal)
            return {};
        try {
            const File file = resolveLocationText(start, text);
            if (const auto archive = archiveOfLocationText(file))
                return "This is a place inside the archive \"" + archive->path().name() +
                       "\": open the archive to go there.";
            // A path that goes on below a file (an archive typed without "!", say) names no folder.
            for (auto up = file.parent(); up; up = up->parent()) {
                if (!up->exists())
                    continue;
                const auto info = up->readInfo(FileInfoFields::stat);
                if (info.contains(FileInfoFields::mode) && !info.isFolder() && !info.isSymbolicLink())
                    return "\"" + up->path().name() + "\" on this path is a file, not a folder.";
                break;
            }
        } catch (const TovraError&) {
        }
        return {};
    };
    if (isLocal)
        dialog->completer = FilePathCompleter{start, false}.completer();
    dialog->beginSheet(context.window ? context.window->nativeWindow() : nullptr);
    return dialog;
}

} // namespace tovra
