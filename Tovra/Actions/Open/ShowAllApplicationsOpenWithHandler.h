#pragma once

#include "Tovra/Actions/Open/OpenWithApplicationOpenWithHandler.h"

#include <memory>

namespace tovra {

class SmartMenu;

// "All Applications…": pops up a filterable menu of every desktop entry of the application folders over
// the active pane; an entry opens the files with that application.
class ShowAllApplicationsOpenWithHandler final : public OpenWithHandler {
public:
    explicit ShowAllApplicationsOpenWithHandler(OpenWithApplicationOpenWithHandler::Environment environment)
        : m_environment(std::move(environment)) {}

    std::string name() const override { return "All Applications\u2026"; }
    void apply(const std::vector<FileInfo>& infos, const WeakActionContext& context) override;

    // The entries of every folder in folder order, stably sorted by file name ignoring case.
    static std::vector<WorkspaceApplication> sortedApplications(Workspace& workspace);
    std::unique_ptr<SmartMenu> makeMenu(const std::vector<FileInfo>& infos,
                                        const WeakActionContext& context) const;

private:
    OpenWithApplicationOpenWithHandler::Environment m_environment;
};

} // namespace tovra
