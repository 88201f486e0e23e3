#pragma once

#include "Tovra/Actions/FileActionEnvironment.h"
#include "TovraApi/FileModel/File.h"
#include "TovraApi/UI/Action.h"

#include <QString>
#include <utility>

namespace tovra {

// "core.rename": asks for a new name of the file under the cursor and moves it there, in the file's own
// folder (in a flattened view, not the view's); a path, relative to that folder, moves it elsewhere on its
// file system. The panes showing the new folder put the cursor on it.
class RenameAction final : public Action {
public:
    explicit RenameAction(FileActionEnvironment environment) : m_environment(std::move(environment)) {}
    static const std::shared_ptr<RenameAction>& shared();

    std::string id() const override { return "core.rename"; }
    std::string name() const override { return "Rename"; }
    std::string menuName() const override { return "Rename…"; }
    bool isApplicable(const ActionContext& context) const override;
    void apply(const ActionContext& context) const override;
    void setup(QAction&, const ActionContext&) const override {}

    // The part of text the box selects: the name without its extension of folder resolved with text, in
    // UTF-16 units from the start.
    static std::pair<int, int> selection(const File& folder, const QString& text);

private:
    FileActionEnvironment m_environment;
};

} // namespace tovra
