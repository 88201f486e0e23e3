#pragma once

// The framework's globals for checks that build panes, lists or windows, and a wait that runs the main queue.

#include "GuiCheck.h"
#include "Platform/Dispatch/MainQueue.h"
#include "Platform/tests/PumpUntil.h"
#include "Tovra/FileSystems/LocalFileSystemImpl.h"
#include "TovraApi/Configuration/Configuration.h"
#include "TovraApi/Plugins/FrameworkGlobals.h"
#include "TovraApi/Plugins/GlobalContext.h"
#include "TovraApi/Plugins/Metrics.h"
#include "TovraApi/Plugins/TovraApiManager.h"
#include "TovraApi/Tasks/AsyncTaskQueue.h"
#include "TovraApi/UI/ActionRepository.h"

#include <QFile>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace tovra::gui {

// A global context that hands out what the check put in it; no action repository and no services.
class CheckContext final : public GlobalContext {
public:
    std::shared_ptr<Configuration> config;
    std::shared_ptr<AsyncTaskQueue> queue;
    std::shared_ptr<Metrics> sizesAndDates;

    using GlobalContext::getService;
    std::shared_ptr<Configuration> configuration() const override { return config; }
    std::shared_ptr<ActionRepository> actionRepository() const override { return nullptr; }
    std::shared_ptr<AsyncTaskQueue> taskQueue() const override { return queue; }
    std::shared_ptr<Metrics> metrics() const override { return sizesAndDates; }
    std::shared_ptr<Service> getService(std::type_index) const override { return nullptr; }
};

// Sets the framework's globals over the local file system, once per process: whichever check comes first
// makes the context.
inline void installFramework(const std::function<std::shared_ptr<GlobalContext>()>& makeContext) {
    if (Internal::isGlobalContextSet())
        return;
    TovraApiManager::initialize(
        std::make_shared<LocalFileSystemImpl>(Path::get(std::filesystem::temp_directory_path().string()),
                                              LocalFileSystemImpl::Options{}),
        makeContext());
}

// The default theme's text, or an empty theme where it cannot be read.
inline std::string readDefaultTheme() {
    QFile file(TOVRA_RESOURCE_FOLDER "/Themes/Default.theme");
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : "{}";
}

// Runs the main queue's blocks and Qt's events until a condition holds.
using platform::test::pumpUntil;

} // namespace tovra::gui
