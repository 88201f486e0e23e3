#pragma once

#include "Tovra/Actions/FileActionEnvironment.h"
#include "TovraApi/FileModel/File.h"
#include "TovraApi/UI/Action.h"

#include <functional>
#include <memory>

namespace tovra {

class TextInputDialog;

namespace Internal {

// Asks for a name (a relative path makes the folders on the way) and creates it in the active pane's
// folder; the panes showing that folder put the cursor on the first new component. On a local folder a
// name that exists already is refused.
class NewItemAction : public Action {
public:
    using DialogMaker = std::function<std::shared_ptr<TextInputDialog>()>;

    bool isApplicable(const ActionContext& context) const override;
    void apply(const ActionContext& context) const override;
    void setup(QAction&, const ActionContext&) const override {}

    // Whether the dialog accepts text for a folder (local or not) at base.
    static bool isAcceptable(const File& base, bool isLocal, bool isFolder, const std::string& text);

protected:
    NewItemAction(bool isFolder, FileActionEnvironment environment, DialogMaker makeDialog);

private:
    bool m_isFolder;
    FileActionEnvironment m_environment;
    DialogMaker m_makeDialog;
};

} // namespace Internal

// "core.new.folder".
class NewFolderAction final : public Internal::NewItemAction {
public:
    NewFolderAction(FileActionEnvironment environment, DialogMaker makeDialog)
        : NewItemAction(true, std::move(environment), std::move(makeDialog)) {}
    static const std::shared_ptr<NewFolderAction>& shared();

    std::string id() const override { return "core.new.folder"; }
    std::optional<std::string> deprecatedId() const override { return "core.new.directory"; }
    std::string name() const override { return "New Folder"; }
    std::string menuName() const override { return "New Folder…"; }
};

// "core.new.file": an empty file.
class NewFileAction final : public Internal::NewItemAction {
public:
    NewFileAction(FileActionEnvironment environment, DialogMaker makeDialog)
        : NewItemAction(false, std::move(environment), std::move(makeDialog)) {}
    static const std::shared_ptr<NewFileAction>& shared();

    std::string id() const override { return "core.new.file"; }
    std::string name() const override { return "New File"; }
    std::string menuName() const override { return "New File…"; }
};

} // namespace tovra
