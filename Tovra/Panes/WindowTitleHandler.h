#pragma once

#include "TovraApi/Core/CoreComponent.h"
#include "TovraApi/UI/ListModelHandler.h"

#include <QString>
#include <functional>

namespace tovra {

class File;

// Keeps a main window's title in step with the folder a pane moves to: with
// "behavior.setCurrentPathAsWindowTitle" on, "Tovra (/the/folder)"; off, "Tovra". Only location changes
// update the title; whichever pane reports one sets it.
class WindowTitleHandler final : public ListModelHandler, public CoreComponent {
public:
    // The setting from the framework's configuration unless given; the application's display name.
    explicit WindowTitleHandler(std::function<bool()> setting = {}, QString applicationName = {});

    void locationChanged(const ActionContext& context) override;
    void modelRefreshed(const ActionContext&) override {}
    void stateUpdated(const ActionContext&) override {}

    // The folder's path; inside a virtual file system, the containing file's display path, "!/" and the
    // path inside it.
    static std::string displayPath(const File& folder);

private:
    std::function<bool()> m_setting;
    QString m_applicationName;
};

} // namespace tovra
