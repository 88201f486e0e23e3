#pragma once

#include "TovraApi/Configuration/NamedPath.h"
#include "TovraApi/UI/Action.h"
#include "TovraApi/UI/WeakActionContext.h"

#include <memory>
#include <vector>

namespace tovra {

class SmartMenu;

// "core.volumes": pops up a filterable menu of the root and the mounted volumes a user browses; a choice
// loads the volume into the pane that was active, when it still exists.
class VolumesAction final : public Action {
public:
    // One row of the mount table.
    struct Mount {
        std::string path;
        std::string name;
        // What GIO thinks a user wants to see (no system or hidden mounts).
        bool shouldDisplay = false;
    };

    std::string id() const override { return "core.volumes"; }
    std::string name() const override { return "Volumes"; }
    bool isApplicable(const ActionContext&) const override { return true; }
    void apply(const ActionContext& context) const override;
    void setup(QAction&, const ActionContext&) const override {}

    // "/", then the displayed mounts in table order.
    static std::vector<NamedPath> volumesOf(const std::vector<Mount>& mounts);
    // volumesOf() the system's mount table.
    static std::vector<NamedPath> listVolumes();
    // The menu apply() shows; null without a volume.
    static std::unique_ptr<SmartMenu> makeMenu(const std::vector<NamedPath>& volumes,
                                               const WeakActionContext& context);
};

} // namespace tovra
