#pragma once

#include "TovraApi/FileModel/File.h"
#include "TovraApi/UI/Action.h"

#include <functional>
#include <memory>

namespace tovra {

class OpenWithAction;
class WeakActionContext;

// "core.open.as": the filterable open-with menu of the file under the cursor as if its extension were
// "extension", or the one typed into an "Open As" prompt. The menu's entries see the pretended name and
// extension and open the real file.
class OpenAsAction final : public Action {
public:
    struct Environment {
        // The open-with action whose menu is shown; null shows nothing.
        std::function<std::shared_ptr<const OpenWithAction>()> openWith;

        // The repository's "core.open.with".
        static Environment standard();
    };

    explicit OpenAsAction(Environment environment) : m_environment(std::move(environment)) {}

    std::string id() const override { return "core.open.as"; }
    std::string name() const override { return "Open As\u2026"; }
    ActionParameters parameters() const override;
    // A current row.
    bool isApplicable(const ActionContext& context) const override;
    void apply(const ActionContext& context) const override;
    void setup(QAction&, const ActionContext&) const override {}

    // Pops up the open-with menu of file named with extension in place of its own, over the active pane.
    void openFileAs(const File& file, const std::string& extension, const WeakActionContext& context) const;

private:
    Environment m_environment;
};

} // namespace tovra
