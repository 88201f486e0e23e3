#pragma once

#include "Tovra/Actions/FileActionEnvironment.h"
#include "Tovra/Operations/CopyEntry.h"
#include "TovraApi/UI/Action.h"

#include <functional>
#include <vector>

namespace tovra {

// "core.clipboard.paste": copies the files whose URLs the clipboard holds into the active pane's folder;
// files of that folder itself get copy names. With quick select active, the clipboard's text is added to
// its query too. The panes on the folder reload afterwards.
class PasteAction final : public Action {
public:
    explicit PasteAction(FileActionEnvironment environment) : m_environment(std::move(environment)) {}
    static const std::shared_ptr<PasteAction>& shared();

    std::string id() const override { return "core.clipboard.paste"; }
    std::optional<std::string> deprecatedId() const override { return "core.paste"; }
    std::string name() const override { return "Paste"; }
    bool isApplicable(const ActionContext& context) const override;
    void apply(const ActionContext& context) const override;
    void setup(QAction&, const ActionContext&) const override {}

    // The entries for files pasted into folder, those from elsewhere first; files already in folder get
    // invented names. Nothing is handed on when the invention is aborted or leaves no name.
    void pasteFiles(const std::vector<File>& files, const File& folder,
                    std::function<void(std::vector<CopyEntry>)> then) const;

private:
    FileActionEnvironment m_environment;
};

} // namespace tovra
