#pragma once

#include "Tovra/Config/Workspace.h"
#include "TovraApi/UI/OpenWithHandler.h"

#include <QString>
#include <exception>
#include <functional>
#include <memory>

namespace tovra {

class FileCaching;

// Opens the files with one application, in one launch and in the order given; files of other file systems
// go as local copies, which stay until the program quits (the application reads them later).
class OpenWithApplicationOpenWithHandler final : public OpenWithHandler {
public:
    struct Environment {
        std::function<std::shared_ptr<Workspace>()> workspace;
        std::shared_ptr<FileCaching> caching;
        // A modal alert for a failure.
        std::function<void(const std::exception_ptr& error, const QString& message)> showError;
    };

    OpenWithApplicationOpenWithHandler(WorkspaceApplication application, Environment environment)
        : m_application(std::move(application)), m_environment(std::move(environment)) {}

    const WorkspaceApplication& application() const { return m_application; }
    std::string name() const override { return m_application.title; }
    void apply(const std::vector<FileInfo>& infos, const WeakActionContext& context) override;

private:
    WorkspaceApplication m_application;
    Environment m_environment;
};

} // namespace tovra
