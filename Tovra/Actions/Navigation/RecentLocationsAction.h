#pragma once

#include "TovraApi/FileModel/File.h"
#include "TovraApi/UI/Action.h"

#include <memory>
#include <set>
#include <string>
#include <vector>

class QMenu;

namespace tovra {

class SmartMenu;
class WeakActionContext;

// "core.recent": pops up a filterable menu of the folders the active pane showed, most recent first, with
// the folder before the current one preselected. A choice loads into the pane that was active, when it
// still exists.
class RecentLocationsAction final : public Action {
public:
    std::string id() const override { return "core.recent"; }
    std::optional<std::string> deprecatedId() const override { return "core.recent.directories"; }
    std::string name() const override { return "Recent Locations"; }
    std::string shortName() const override { return "Recent"; }
    bool isApplicable(const ActionContext&) const override { return true; }
    void apply(const ActionContext& context) const override;
    void setup(QAction&, const ActionContext&) const override {}

    // The last path components, as shown (platform::text::visibleName), shared by two or more different
    // files: names that differ only in a control character are told apart as the menu shows them.
    static std::set<std::string> ambiguousNames(const std::vector<File>& files);
    // The name shown visibly (at an archive's root the archive's), followed by the path's tail in parentheses
    // when the name is ambiguous and the file is not its file system's root; in a view, by the view's kind
    // instead
    // ("many (Flatten)").
    static std::string title(const File& file, const std::set<std::string>& ambiguousNames);
    // The menu apply() shows, with its keys; null for no files.
    static std::unique_ptr<SmartMenu> makeMenu(const std::vector<File>& files,
                                               const WeakActionContext& context);
};

} // namespace tovra
