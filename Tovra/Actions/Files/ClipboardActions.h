#pragma once

#include "TovraApi/FileModel/File.h"
#include "TovraApi/UI/Action.h"

#include <string>
#include <vector>

class QMimeData;

namespace tovra {

// Puts files on the clipboard and says so in the active pane's status line under notificationId +
// ".message": local files as file URLs ("text/uri-list", and for other file managers
// "x-special/gnome-copied-files") with their names as text; otherwise the names alone. Text never holds a
// name that is not UTF-8 (its look-alike would name another file) or that holds a line break or another
// control (it would read as other names): local files then go as URLs only, and names alone are not
// copied, the status line says why for long enough to read.
void copyToClipboard(const ActionContext& context, const std::vector<File>& files,
                     const std::string& notificationId);

// The local files that the file URLs of mime name ("text/uri-list", else "x-special/gnome-copied-files"),
// in order; plain text names none.
std::vector<File> readClipboardFiles(const QMimeData& mime);

// "core.clipboard.copy": the active files; applicable when the file under the cursor is local.
class CopyToClipboardAction final : public Action {
public:
    static const std::shared_ptr<CopyToClipboardAction>& shared();
    std::string id() const override { return "core.clipboard.copy"; }
    std::optional<std::string> deprecatedId() const override { return "core.copy.to.clipboard"; }
    std::string name() const override { return "Copy to Clipboard"; }
    bool isApplicable(const ActionContext& context) const override;
    void apply(const ActionContext& context) const override;
    void setup(QAction&, const ActionContext&) const override {}
};

// "core.path": the full paths of the active files as text, one per line; none, and the status line says
// why, when one of them is not UTF-8 or holds a line break or another control.
class CopySelectedPathsAction final : public Action {
public:
    static const std::shared_ptr<CopySelectedPathsAction>& shared();
    std::string id() const override { return "core.path"; }
    std::optional<std::string> deprecatedId() const override { return "core.copy.paths"; }
    std::string name() const override { return "Copy Paths"; }
    bool isApplicable(const ActionContext& context) const override;
    void apply(const ActionContext& context) const override;
    void setup(QAction&, const ActionContext&) const override {}
};

// "core.path.folder": the path of the active pane's folder as text, unless it is not UTF-8 or holds a
// line break or another control.
class CopyCurrentFolderPathAction final : public Action {
public:
    static const std::shared_ptr<CopyCurrentFolderPathAction>& shared();
    std::string id() const override { return "core.path.folder"; }
    std::optional<std::string> deprecatedId() const override { return "core.copy.current.dir.path"; }
    std::string name() const override { return "Copy Folder Path"; }
    bool isApplicable(const ActionContext& context) const override;
    void apply(const ActionContext& context) const override;
    void setup(QAction&, const ActionContext&) const override {}
};

} // namespace tovra
