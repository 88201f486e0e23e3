#pragma once

#include "Tovra/Actions/Open/NavigateToOriginalFile.h"
#include "Tovra/Config/Workspace.h"
#include "TovraApi/Core/CoreComponent.h"
#include "TovraApi/UI/OpenWithHandlerContributor.h"

#include <QIcon>
#include <functional>
#include <optional>

namespace tovra {

// The application's own Open With entries for one file: "Show Package Contents" and "Launch Application"
// for a local package or application (a link's target when the cursor row has loaded it), and the two
// "Navigate to Original File" entries for a link. The icon and link target come from the cursor row.
class CoreOpenWithHandlerContributor final : public OpenWithHandlerContributor, public CoreComponent {
public:
    // What the pane has loaded for its cursor row.
    struct CursorRow {
        std::optional<QIcon> fileIcon;
        std::optional<FileInfo> linkTarget;
    };

    struct Environment {
        // Absent when the active pane has no cursor row.
        std::function<std::optional<CursorRow>(const ActionContext&)> cursorRow;
        std::function<std::shared_ptr<Workspace>()> workspace;
        NavigateToOriginalFile::ActionLookup actions;

        // The pane's lazily loaded rows, the global context's workspace and action repository.
        static Environment standard();
    };

    explicit CoreOpenWithHandlerContributor(Environment environment)
        : m_environment(std::move(environment)) {}

    std::vector<std::shared_ptr<OpenWithHandler>> handlers(const std::vector<FileInfo>& infos,
                                                           const ActionContext& context) override;

private:
    Environment m_environment;
};

} // namespace tovra
