#pragma once

#include "Tovra/Panes/EjectVolume.h"
#include "TovraApi/UI/Action.h"

namespace tovra {

namespace Internal {

// The volume of the folder in "src", or of the active pane's folder, is unmounted (and its disk ejected).
// Applicable with a "src" argument, or when the active pane shows a local folder; a source on another
// file system does nothing.
class VolumeAction : public Action {
public:
    ActionParameters parameters() const override;
    bool isApplicable(const ActionContext& context) const override;
    void apply(const ActionContext& context) const override;
    void setup(QAction&, const ActionContext&) const override {}

protected:
    VolumeAction(bool ejecting, EjectVolume eject) : m_ejecting(ejecting), m_eject(std::move(eject)) {}

private:
    bool m_ejecting;
    EjectVolume m_eject;
};

} // namespace Internal

// "core.unmount": unmounts the volume.
class UnmountAction final : public Internal::VolumeAction {
public:
    explicit UnmountAction(EjectVolume eject) : VolumeAction(false, std::move(eject)) {}

    std::string id() const override { return "core.unmount"; }
    std::string name() const override { return "Unmount Volume"; }
    std::string shortName() const override { return "Unmount"; }
};

// "core.eject": unmounts the volume and ejects its disk.
class EjectAction final : public Internal::VolumeAction {
public:
    explicit EjectAction(EjectVolume eject) : VolumeAction(true, std::move(eject)) {}

    std::string id() const override { return "core.eject"; }
    std::string name() const override { return "Eject Disk"; }
    std::string shortName() const override { return "Eject"; }
};

} // namespace tovra
