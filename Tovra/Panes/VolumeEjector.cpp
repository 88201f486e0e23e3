#include "Tovra/Panes/VolumeEjector.h"

#include <mutex>

namespace tovra {

namespace {

std::mutex& installedMutex() {
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<VolumeEjector>& installedEjector() {
    static std::shared_ptr<VolumeEjector> ejector;
    return ejector;
}

} // namespace

std::shared_ptr<VolumeEjector> VolumeEjector::installed() {
    std::lock_guard lock(installedMutex());
    return installedEjector();
}

void VolumeEjector::install(std::shared_ptr<VolumeEjector> ejector) {
    std::lock_guard lock(installedMutex());
    installedEjector() = std::move(ejector);
}

} // namespace tovra
