#pragma once

#include "Tovra/Popups/TextInputDialog.h"
#include "TovraApi/UI/Action.h"

#include <functional>

namespace tovra {

class File;

// "core.go": asks for a path, absolute or relative to the active pane's folder ("~" is home), and loads
// it into that pane. On a local folder only an existing path can be confirmed, with completion; elsewhere
// any text, and a full path that the folder's file system lacks but the local disk has loads the local one.
// In a view of another file system (a flattened tree, disk usage) the path is a folder of the file system
// underneath; only the view's own path, confirmed as it is, loads the view again. The text keeps a path's
// bytes, whether or not they are valid UTF-8.
class GoToPathAction final : public Action {
public:
    struct Environment {
        TextInputDialog::Environment dialog;
        // The start folder of a pane without a folder: the local root.
        std::function<File()> localRoot;
    };

    explicit GoToPathAction(Environment environment) : m_environment(std::move(environment)) {}
    static const std::shared_ptr<GoToPathAction>& shared();

    std::string id() const override { return "core.go"; }
    std::optional<std::string> deprecatedId() const override { return "core.goto.path"; }
    std::string name() const override { return "Go to Path"; }
    std::string shortName() const override { return "Go"; }
    std::string menuName() const override { return "Go to Path\u2026"; }
    bool isApplicable(const ActionContext&) const override { return true; }
    void apply(const ActionContext& context) const override { prompt(context); }
    void setup(QAction&, const ActionContext&) const override {}

    // The dialog apply() shows, begun on the context's window.
    std::shared_ptr<TextInputDialog> prompt(const ActionContext& context) const;

private:
    Environment m_environment;
};

} // namespace tovra
