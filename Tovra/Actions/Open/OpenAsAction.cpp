/*
 * Shows the open-with menu for the current file under another extension. apply takes the extension
 * from the argument or from an input box, and both ways end in openFileAs. That method describes
 * the file with a changed name and lets OpenWithAction build the menu from this description; the
 * file itself is not renamed.
 */
#include "Tovra/Actions/Open/OpenAsAction.h"

#include "Tovra/Actions/Open/OpenWithAction.h"
#include "Tovra/Panes/ActiveModel.h"
#include "Tovra/Popups/InputBox.h"
#include "TovraApi/FileModel/PathText.h"
#include "TovraApi/Plugins/FrameworkGlobals.h"
#include "TovraApi/Plugins/GlobalContext.h"
#include "TovraApi/UI/ActionContext.h"
#include "TovraApi/UI/ActionRepository.h"
#include "TovraApi/UI/MutableListModel.h"
#include "TovraApi/UI/PaneContext.h"
#include "TovraApi/UI/PaneView.h"
#include "TovraApi/UI/WeakActionContext.h"
#include "TovraApi/UI/WindowContext.h"

#include <QMenu>

namespace tovra {

OpenAsAction::Environment OpenAsAction::Environment::standard() {
    return {[]() -> std::shared_ptr<const OpenWithAction> {
        if (!Internal::isGlobalContextSet())
            return nullptr;
        const auto repository = globalContext()->actionRepository();
        // The cast also gives null when the id belongs to an action of another type; openFileAs
        // then shows no menu.
        return std::dynamic_pointer_cast<const OpenWithAction>(
            repository ? repository->action("core.open.with") : nullptr);
    }};
}

ActionParameters OpenAsAction::parameters() const {
    return {{"extension", KeyDoc("New file extension", KeyDoc::TypeConstraints::string)}};
}

bool OpenAsAction::isApplicable(const ActionContext& context) const {
    const auto model = activeModel(context);
    return model && model->hasCurrent();
}

void OpenAsAction::apply(const ActionContext& context) const {
    const auto model = activeModel(context);
    const auto file = model ? model->currentFile() : std::nullopt;
    if (!file)
        return;
    const auto argument = context.args["extension"];
    // A missing argument or one that is not a string leads to the prompt. An empty string is still
    // a string, so it skips the prompt.
    if (const auto extension = argument ? argument->as<std::string>() : std::nullopt) {
        openFileAs(*file, *extension, context.toWeak());
        return;
    }
    auto box = InputBox::make(QStringLiteral("Open As"), QStringLiteral("Enter new file extension"),
                              QStringLiteral("OK"), QStringLiteral("Cancel"), QString());
    box->setDefaultBytes(file->path().pathExtension());
    box->cancelHandler = [](InputBox& self) { self.close(); };
    // The handler holds copies and a weak context instead of this, since the sheet can outlast the
    // action, and builds a short-lived action from the copied environment to go on.
    box->okHandler = [environment = m_environment, file = *file, weak = context.toWeak()](InputBox& self,
                                                                                          const QString&) {
        // The text is read before the box closes, so nothing after close() depends on the box.
        const std::string extension = self.textBytes();
        self.close();
        OpenAsAction(environment).openFileAs(file, extension, weak);
    };
    box->beginSheet(context.window ? context.window->nativeWindow() : nullptr);
}

void OpenAsAction::openFileAs(const File& file, const std::string& extension,
                              const WeakActionContext& context) const {
    const auto openWith = m_environment.openWith ? m_environment.openWith() : nullptr;
    const auto pane = context.activePane.lock();
    const auto view = pane ? pane->view() : nullptr;
    if (!openWith || !view)
        return;
    // Nothing is read from the disk: only the name and extension are pretended.
    FileInfo info(file);
    // For report.txt and the extension md the name becomes report.md, while info.file still points
    // to report.txt. The path extension is set separately below so that both agree.
    info.setName(
        PathText::appendingPathExtension(PathText::deletingPathExtension(file.path().name()), extension));
    info.setPathExtension(extension);
    info.flags = info.flags | FileFlags::isVirtual;
    auto menu = openWith->makeOpenWithMenu(context, {info}, true);
    // Qt deletes the menu when it closes, which is why release() below gives up the unique
    // pointer's ownership; keeping both would delete it twice.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    view->popUpMenu(menu.release());
}

} // namespace tovra
