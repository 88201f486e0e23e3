/*
 * Opens a folder in a pane, a new tab or a new window, as an action that takes src and mode
 * arguments. For the cursor row, apply turns the mode argument into an OpenFolderMode and hands it
 * to openFolder, which tries that place and falls back to the active pane when the place does not
 * exist. The function that opens windows is one static value shared by the whole process, so it
 * must be set before newWindow can open a window.
 */
#include "Tovra/Actions/Open/OpenFolderAction.h"

#include "Tovra/Panes/ActiveModel.h"
#include "TovraApi/FileModel/ResolvedFilePointer.h"
#include "TovraApi/UI/ActionContext.h"
#include "TovraApi/UI/MutableListModel.h"
#include "TovraApi/UI/PaneContext.h"
#include "TovraApi/UI/TabManager.h"
#include "TovraApi/UI/WindowContext.h"

#include <array>
#include <utility>

namespace tovra {

namespace {

OpenFolderAction::WindowOpener& folderWindowOpener() {
    // Made on the first call, so setWindowOpener does not depend on the order in which statics are
    // built. Until it is set it is empty, which openFolder tests before calling it.
    static OpenFolderAction::WindowOpener opener;
    return opener;
}

} // namespace

void OpenFolderAction::setWindowOpener(WindowOpener opener) {
    folderWindowOpener() = std::move(opener);
}

const std::shared_ptr<OpenFolderAction>& OpenFolderAction::shared() {
    static const auto action = std::make_shared<OpenFolderAction>();
    return action;
}

// The mode names must match the table in mode(), which compares them exactly.
ActionParameters OpenFolderAction::parameters() const {
    return {{"src", KeyDoc("Folder to open", KeyDoc::TypeConstraints::string)},
            {"mode", KeyDoc("Open mode", KeyDoc::TypeConstraints::string,
                            std::vector<std::string>{"samePane", "inactivePane", "newTab", "newTabBackground",
                                                     "newWindow"})}};
}

bool OpenFolderAction::isApplicable(const ActionContext& context) const {
    if (context.args.hasSource())
        return true;
    const auto model = activeModel(context);
    const auto item = model ? model->currentItem() : std::nullopt;
    if (!item)
        return false;
    return item->isUp() || item->info().isFolder() || item->info().isSymbolicLink();
}

OpenFolderMode OpenFolderAction::mode(const ActionContext& context) {
    static const std::array<std::pair<const char*, OpenFolderMode>, 5> names{{
        {"samePane", OpenFolderMode::samePane},
        {"inactivePane", OpenFolderMode::inactivePane},
        {"newTab", OpenFolderMode::newTab},
        {"newTabBackground", OpenFolderMode::newTabBackground},
        {"newWindow", OpenFolderMode::newWindow},
    }};
    const auto value = context.args["mode"];
    const auto text = value ? value->as<std::string>() : std::nullopt;
    // "newTab" gives newTab, while "newtab" or an absent value matches no entry and ends as
    // samePane.
    for (const auto& [name, mode] : names)
        if (text && *text == name)
            return mode;
    return OpenFolderMode::samePane;
}

void OpenFolderAction::apply(const ActionContext& context) const {
    const auto model = activeModel(context);
    if (!model)
        return;
    // Once src is given the cursor row is not used, even when src yields no folder.
    if (context.args.hasSource()) {
        if (const auto folder = context.args.getSource())
            model->load(*folder);
        return;
    }
    const auto item = model->currentItem();
    if (!item)
        return;
    openFolder(item->info().file, mode(context), context);
}

// A case returns once its place has been given the folder and breaks when that place is missing,
// so the load at the end serves both samePane and the fallbacks. For example, inactivePane without
// an inactive pane loads the folder in the active one.
void OpenFolderAction::openFolder(const File& folder, OpenFolderMode mode, const ActionContext& context) {
    const auto pointer = std::make_shared<ResolvedFilePointer>(folder);
    const auto tabs = context.window ? context.window->tabs() : nullptr;
    switch (mode) {
    case OpenFolderMode::inactivePane:
        if (context.inactivePane) {
            context.inactivePane->model()->load(pointer);
            return;
        }
        break;
    case OpenFolderMode::newTab:
    case OpenFolderMode::newTabBackground:
        if (tabs) {
            // A full side opens nothing.
            const bool front = mode == OpenFolderMode::newTab;
            tabs->open(pointer, std::nullopt, front, front, context.activePane);
            return;
        }
        break;
    case OpenFolderMode::newWindow:
        if (const auto& opener = folderWindowOpener()) {
            opener(folder);
            return;
        }
        break;
    case OpenFolderMode::samePane:
        break;
    }
    if (context.activePane)
        context.activePane->model()->load(pointer);
}

} // namespace tovra
