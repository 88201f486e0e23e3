#include "Tovra/Panes/FreeSpaceListModelHandler.h"

#include "Platform/Dispatch/GlobalQueue.h"
#include "Tovra/Config/BehaviorConfiguration.h"
#include "TovraApi/Configuration/Configuration.h"
#include "TovraApi/Errors/TovraError.h"
#include "TovraApi/FileModel/FileInfo.h"
#include "TovraApi/FileModel/FileSystem.h"
#include "TovraApi/Plugins/Metrics.h"
#include "TovraApi/UI/ActionContext.h"
#include "TovraApi/UI/MutableListModel.h"
#include "TovraApi/UI/PaneContext.h"
#include "TovraApi/UI/PaneView.h"

namespace tovra {

namespace {

void replaceAll(std::string& text, const std::string& variable, const std::string& value) {
    for (std::size_t at = text.find(variable); at != std::string::npos;
         at = text.find(variable, at + value.size()))
        text.replace(at, variable.size(), value);
}

std::int64_t clamped(std::uint64_t bytes) {
    return bytes > std::uint64_t(INT64_MAX) ? INT64_MAX : std::int64_t(bytes);
}

std::uint64_t percent(std::uint64_t part, std::uint64_t total) {
    return static_cast<std::uint64_t>(static_cast<unsigned __int128>(part) * 100 / total);
}

std::optional<StorageDeviceInfo> readDeviceInfo(const File& folder) {
    return folder.readInfo(FileInfoFields::deviceInfo).deviceInfo;
}

} // namespace

FreeSpaceListModelHandler::FreeSpaceListModelHandler(Environment environment)
    : m_environment(std::move(environment)) {
    if (!m_environment.readVolume)
        m_environment.readVolume = readDeviceInfo;
}

std::string FreeSpaceListModelHandler::formatText(std::string format, std::uint64_t available,
                                                  std::uint64_t total, const Metrics& metrics) {
    const std::uint64_t used = total - available;
    replaceAll(format, "${availableSpace}", metrics.formatSize(clamped(available)));
    replaceAll(format, "${usedSpace}", metrics.formatSize(clamped(used)));
    replaceAll(format, "${totalSpace}", metrics.formatSize(clamped(total)));
    replaceAll(format, "${availablePercent}", std::to_string(percent(available, total)) + "%");
    replaceAll(format, "${usedPercent}", std::to_string(percent(used, total)) + "%");
    return format;
}

void FreeSpaceListModelHandler::modelRefreshed(const ActionContext& context) {
    const auto pane = context.activePane;
    const auto view = pane ? pane->view() : nullptr;
    if (!view)
        return;
    const auto folder = pane->model()->folder();
    if (!folder)
        return;
    if (!folder->fileSystem()->isLocal()) {
        view->removeStatusText(statusId);
        return;
    }
    const Configuration& configuration = *m_environment.configuration;
    const std::string show = configuration[BehaviorConfiguration::volumeSpaceShow()];
    if (show != "always" && show != "external") {
        view->removeStatusText(statusId);
        return;
    }
    const bool externalOnly = show == "external";
    std::string format = configuration[BehaviorConfiguration::volumeSpaceFormat()];

    std::weak_ptr<PaneContext> weakPane = pane;
    m_environment.background->async([environment = m_environment, weakPane, folder = *folder, externalOnly,
                                     format = std::move(format)]() mutable {
        std::optional<StorageDeviceInfo> volume;
        try {
            const platform::BlockingScope reading; // a network volume may take its time
            volume = environment.readVolume(folder);
        } catch (const TovraError&) {
            return;
        }
        if (!volume)
            return;
        environment.main->async([environment, weakPane, folder, externalOnly, format = std::move(format),
                                 volume = std::move(*volume)] {
            const auto pane = weakPane.lock();
            const auto view = pane ? pane->view() : nullptr;
            if (!view)
                return;
            // The pane may have moved on while the volume was read.
            const auto shown = pane->model()->folder();
            if (!shown || shown->path() != folder.path() || shown->fileSystem() != folder.fileSystem())
                return;
            if (externalOnly && !volume.flags().contains(StorageDeviceFlags::removable)) {
                view->removeStatusText(statusId);
                return;
            }
            const std::uint64_t total = volume.totalBlockCount() * volume.blockSize();
            const std::uint64_t available = volume.availableBlockCount() * volume.blockSize();
            if (total == 0 || available > total)
                return;
            view->addStatusText(std::make_shared<StatusText>(
                statusId, formatText(format, available, total, *environment.metrics),
                StatusText::Position::middle));
        });
    });
}

} // namespace tovra
