/*
 * Shows the free space of a pane's volume and keeps panes on the same volume in step. A refresh
 * takes the settings and the folder on the calling thread, reads the volume on the background
 * queue and returns to the main queue, where it checks that the pane still shows the folder before
 * it writes the text. The figure is then passed to ShownFigures, which updates the other panes.
 * Wherever the text is removed, the pane must be forgotten too, or another pane's figure would
 * bring the text back.
 */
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

#include <string>
#include <vector>

namespace tovra {

namespace {

// The search goes on behind the inserted value, so a value that contains the variable is not
// expanded again and the loop ends. The variable must not be empty.
void replaceAll(std::string& text, const std::string& variable, const std::string& value) {
    for (std::size_t at = text.find(variable); at != std::string::npos;
         at = text.find(variable, at + value.size()))
        text.replace(at, variable.size(), value);
}

// Larger counts stop at INT64_MAX instead of turning negative in the signed result.
std::int64_t clamped(std::uint64_t bytes) {
    return bytes > std::uint64_t(INT64_MAX) ? INT64_MAX : std::int64_t(bytes);
}

// The product is formed in 128 bits, as part * 100 passes 64 bits from about 1.8e17 bytes.
// Truncation makes 1 of 3 give 33 and 2 of 3 give 66, so the two percentages may add up to 99. The
// total must not be zero.
std::uint64_t percent(std::uint64_t part, std::uint64_t total) {
    return static_cast<std::uint64_t>(static_cast<unsigned __int128>(part) * 100 / total);
}

std::optional<StorageDeviceInfo> readDeviceInfo(const File& folder) {
    return folder.readInfo(FileInfoFields::deviceInfo).deviceInfo;
}

bool sameFolder(const std::optional<File>& shown, const File& folder) {
    return shown && shown->path() == folder.path() && shown->fileSystem() == folder.fileSystem();
}

} // namespace

// Holds one entry for each pane with a figure. Panes are held weakly, and the entries of closed
// ones are dropped whenever the list is walked.
class FreeSpaceListModelHandler::ShownFigures {
public:
    // The pane shows no figure now.
    void forget(const std::shared_ptr<PaneContext>& pane) {
        std::erase_if(m_shown, [&](const Shown& shown) {
            const auto other = shown.pane.lock();
            return !other || other == pane;
        });
    }

    // The pane shows text for folder on volume, and so does every other pane still on that volume.
    void show(const std::shared_ptr<PaneContext>& pane, const File& folder, const StorageDeviceInfo& volume,
              const std::string& text) {
        forget(pane);
        m_shown.push_back(Shown{pane, folder, volume.id(), volume.mountPath()});
        // One pass refreshes and prunes: returning true drops the entry. A pane on another volume,
        // told apart by id and mount path, is kept untouched; so is the calling pane, whose text
        // modelRefreshed() has already set.
        std::erase_if(m_shown, [&](const Shown& shown) {
            const auto other = shown.pane.lock();
            if (!other)
                return true;
            if (other == pane || shown.volume != volume.id() || shown.mountPath != volume.mountPath())
                return false;
            const auto view = other->view();
            // A pane that moved on gets its own figure when its list is refreshed.
            if (!view || !sameFolder(other->model()->folder(), shown.folder))
                return true;
            view->addStatusText(std::make_shared<StatusText>(statusId, text, StatusText::Position::middle));
            return false;
        });
    }

private:
    struct Shown {
        std::weak_ptr<PaneContext> pane;
        File folder;
        StorageDeviceInfo::FileSystemId volume;
        std::string mountPath;
    };
    std::vector<Shown> m_shown;
};

FreeSpaceListModelHandler::FreeSpaceListModelHandler(Environment environment)
    : m_environment(std::move(environment)), m_shown(std::make_shared<ShownFigures>()) {
    if (!m_environment.readVolume)
        m_environment.readVolume = readDeviceInfo;
}

std::string FreeSpaceListModelHandler::formatText(std::string format, std::uint64_t available,
                                                  std::uint64_t total, const Metrics& metrics) {
    // Needs available to be at most total, or this wraps around, and total above zero for the
    // percentages; modelRefreshed() checks both. With 100 available of 400, 300 are used and the
    // percentages are 25% and 75%.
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
        m_shown->forget(pane);
        view->removeStatusText(statusId);
        return;
    }
    const Configuration& configuration = *m_environment.configuration;
    const std::string show = configuration[BehaviorConfiguration::volumeSpaceShow()];
    if (show != "always" && show != "external") {
        m_shown->forget(pane);
        view->removeStatusText(statusId);
        return;
    }
    const bool externalOnly = show == "external";
    std::string format = configuration[BehaviorConfiguration::volumeSpaceFormat()];

    std::weak_ptr<PaneContext> weakPane = pane;
    // Copies of the environment and of the shared figures keep the task independent of this
    // handler's life. The lambda is mutable so that the format can be moved on to the main queue.
    m_environment.background->async([environment = m_environment, shownFigures = m_shown, weakPane,
                                     folder = *folder, externalOnly, format = std::move(format)]() mutable {
        std::optional<StorageDeviceInfo> volume;
        try {
            const platform::BlockingScope reading; // a network volume may take its time
            volume = environment.readVolume(folder);
        } catch (const TovraError&) {
            return;
        }
        if (!volume)
            return;
        environment.main->async([environment, shownFigures, weakPane, folder, externalOnly,
                                 format = std::move(format), volume = std::move(*volume)] {
            const auto pane = weakPane.lock();
            const auto view = pane ? pane->view() : nullptr;
            if (!view)
                return;
            // The pane may have moved on while the volume was read.
            if (!sameFolder(pane->model()->folder(), folder))
                return;
            // Whether a volume is removable is known after reading it, so this case is settled
            // here and not before the background task.
            if (externalOnly && !volume.flags().contains(StorageDeviceFlags::removable)) {
                shownFigures->forget(pane);
                view->removeStatusText(statusId);
                return;
            }
            const std::uint64_t total = volume.totalBlockCount() * volume.blockSize();
            const std::uint64_t available = volume.availableBlockCount() * volume.blockSize();
            if (total == 0 || available > total)
                return;
            const std::string text = formatText(format, available, total, *environment.metrics);
            view->addStatusText(std::make_shared<StatusText>(statusId, text, StatusText::Position::middle));
            shownFigures->show(pane, folder, volume, text);
        });
    });
}

} // namespace tovra
