/*
 * Finds the volume behind a path and asks the volume service to unmount or eject it. The look-up
 * runs on the background queue, the request and the messages for a refused one are posted to the
 * main queue, and a successful request then sends the pane to its default location. The pane
 * travels through these steps as a weak pointer, so the work goes on when it is closed and just
 * the messages and the move are dropped.
 */
#include "Tovra/Panes/EjectVolume.h"

#include "Platform/Dispatch/GlobalQueue.h"
#include "Tovra/Config/FilesConfiguration.h"
#include "Tovra/FileSystems/LocalFileSystemImpl.h"
#include "Tovra/Panes/GioVolumeService.h"
#include "TovraApi/Configuration/Configuration.h"
#include "TovraApi/UI/MutableListModel.h"
#include "TovraApi/UI/NotificationMessage.h"
#include "TovraApi/UI/PaneContext.h"
#include "TovraApi/UI/PaneView.h"

namespace tovra {

namespace {

void report(const std::weak_ptr<PaneContext>& weakPane, const std::string& text) {
    const auto pane = weakPane.lock();
    const auto view = pane ? pane->view() : nullptr;
    if (view)
        view->showNotification(
            NotificationMessage("core.unmount.message", text, NotificationMessage::Duration::short_));
}

// Brings its own leading space, so that a missing name leaves no gap: a volume named USB reads
// Volume "USB" was eject, one without a name Volume was eject.
std::string quoted(const std::optional<std::string>& name) {
    return name ? " \"" + *name + "\"" : std::string();
}

} // namespace

EjectVolume::Environment
EjectVolume::standardEnvironment(std::shared_ptr<const Configuration> configuration) {
    Environment environment;
    environment.volumes = std::make_shared<GioVolumeService>();
    // The setting is looked up when the function is called, not when the environment is built.
    environment.defaultLocation = [configuration = std::move(configuration)]() -> std::optional<File> {
        if (!configuration)
            return std::nullopt;
        return LocalFileSystemImpl::shared()->get((*configuration)[FilesConfiguration::defaultLocation()]);
    };
    return environment;
}

void EjectVolume::operator()(const Path& path, const std::shared_ptr<PaneContext>& pane,
                             bool ejecting) const {
    std::weak_ptr<PaneContext> weakPane = pane;
    // The environment is captured by copy, so this object may be destroyed before the work ends.
    // The two queues are plain pointers and have to outlive it.
    m_environment.background->async([environment = m_environment, path, weakPane, ejecting] {
        const platform::BlockingScope waiting; // the volume look-up and the eject wait on services
        const auto volume = environment.volumes->volumeAt(path);
        auto* main = environment.main;
        if (!volume) {
            main->async([weakPane, text = std::string(ejecting ? "There is no disk to eject here."
                                                               : "There is no volume to unmount here.")] {
                report(weakPane, text);
            });
            return;
        }
        if (!volume->isEjectable) {
            main->async([weakPane, text = "Volume" + quoted(volume->name) + " is not ejectable."] {
                report(weakPane, text);
            });
            return;
        }
        // The volume is copied because the local one ends with this background task; its handle
        // travels with the copy.
        main->async([volumes = environment.volumes, defaultLocation = environment.defaultLocation, main,
                     weakPane, ejecting, volume = *volume] {
            // The completion holds no reference to the service, which may keep it until it is called.
            volumes->unmount(volume, ejecting,
                             [defaultLocation, main, weakPane, ejecting,
                              name = volume.name](const std::optional<std::string>& error) {
                                 if (error) {
                                     report(weakPane,
                                            name ? "Can't unmount volume \"" + *name + "\": " + *error
                                                 : "Can't unmount volume: " + *error);
                                     return;
                                 }
                                 // Loading is queued instead of running inside the service's
                                 // completion. The message follows the load request and is shown
                                 // even without a default location, as long as the pane and its
                                 // view exist.
                                 main->async([defaultLocation, weakPane, ejecting, name] {
                                     const auto pane = weakPane.lock();
                                     if (pane && defaultLocation) {
                                         if (const auto location = defaultLocation())
                                             pane->model()->load(*location);
                                     }
                                     report(weakPane, "Volume" + quoted(name) + " was " +
                                                          (ejecting ? "eject" : "unmount") + ".");
                                 });
                             });
        });
    });
}

} // namespace tovra
