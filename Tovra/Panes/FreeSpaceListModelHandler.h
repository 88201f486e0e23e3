#pragma once

#include "Platform/Dispatch/DispatchQueue.h"
#include "TovraApi/Core/CoreComponent.h"
#include "TovraApi/FileModel/File.h"
#include "TovraApi/FileModel/StorageDeviceInfo.h"
#include "TovraApi/UI/ListModelHandler.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace tovra {

class Configuration;
class Metrics;

// Keeps the status text "core.free.space" in the middle of the status line: the free space of the volume
// that holds the shown folder, written as "behavior.volumeSpace.format" says. "behavior.volumeSpace.show"
// chooses "always" or "external" (removable volumes only); any other value hides the text, and so does a
// folder of a non-local file system.
//
// The volume is read on the background queue, never on the main thread (a hung network mount must not
// freeze the windows); the answer is applied on the main queue, and only while the pane still shows that
// folder. A volume that cannot be read leaves the text as it was. Panes on one volume show one figure: a
// figure read for one pane is shown by every pane that still shows a folder of that volume.
class FreeSpaceListModelHandler final : public ListModelHandler, public CoreComponent {
public:
    struct Environment {
        std::shared_ptr<const Configuration> configuration;
        std::shared_ptr<const Metrics> metrics;
        platform::DispatchQueue* background = &platform::globalQueue();
        platform::DispatchQueue* main = &platform::mainQueue();
        // The volume of a folder; called on the background queue. None or a TovraError: unknown.
        // Default: the folder's deviceInfo.
        std::function<std::optional<StorageDeviceInfo>(const File& folder)> readVolume;
    };

    // The id of the status text.
    static constexpr const char* statusId = "core.free.space";

    explicit FreeSpaceListModelHandler(Environment environment);

    void locationChanged(const ActionContext&) override {}
    void modelRefreshed(const ActionContext& context) override;
    void stateUpdated(const ActionContext&) override {}

    // The format with its variables replaced, each at every occurrence, in this order: ${availableSpace},
    // ${usedSpace}, ${totalSpace}, ${availablePercent}, ${usedPercent}. Percentages are truncated.
    static std::string formatText(std::string format, std::uint64_t available, std::uint64_t total,
                                  const Metrics& metrics);

private:
    // The panes that show a free-space figure, by volume; main thread only.
    class ShownFigures;

    Environment m_environment;
    std::shared_ptr<ShownFigures> m_shown;
};

} // namespace tovra
