#include "Tovra/Panes/VolumeEjector.h"

namespace tovra {

namespace {

std::shared_ptr<VolumeEjector>& installedEjector() {
    static auto* ejector = new std::shared_ptr<VolumeEjector>; // main thread, for the life of the process
    return *ejector;
}

} // namespace

std::shared_ptr<VolumeEjector> VolumeEjector::installed() {
    return installedEjector();
}

void VolumeEjector::install(std::shared_ptr<VolumeEjector> ejector) {
    installedEjector() = std::move(ejector);
}

} // namespace tovra
