#include "Tovra/Panes/VolumeEjector.h"

#include "Tovra/Panes/EjectVolume.h"

namespace tovra {

namespace {

// The unmount-and-eject routine of the eject actions.
class StandardVolumeEjector final : public VolumeEjector {
public:
    void ejectVolume(const Path& mountPoint, std::shared_ptr<PaneContext> pane, bool eject) override {
        m_routine(mountPoint, pane, eject);
    }

private:
    EjectVolume m_routine{EjectVolume::standardEnvironment()};
};

std::shared_ptr<VolumeEjector>& installedEjector() {
    static auto* ejector = new std::shared_ptr<VolumeEjector>; // main thread, for the life of the process
    return *ejector;
}

} // namespace

std::shared_ptr<VolumeEjector> VolumeEjector::installed() {
    auto& ejector = installedEjector();
    if (!ejector)
        ejector = std::make_shared<StandardVolumeEjector>();
    return ejector;
}

void VolumeEjector::install(std::shared_ptr<VolumeEjector> ejector) {
    installedEjector() = std::move(ejector);
}

} // namespace tovra
