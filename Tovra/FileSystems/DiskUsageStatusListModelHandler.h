#pragma once

#include "TovraApi/Core/CoreComponent.h"
#include "TovraApi/UI/ListModelHandler.h"

#include <memory>

namespace tovra {

class Metrics;

// Shows the analysed size of the folder a pane shows through a disk-usage view, as the status text
// "core.disk.usage.size" in the middle of the status line; any other folder removes the text. A refresh of
// the list (after a change made through the view, or Ctrl+R) shows the sum as it is then.
class DiskUsageStatusListModelHandler final : public ListModelHandler, public CoreComponent {
public:
    // The id of the status text.
    static constexpr const char* statusId = "core.disk.usage.size";

    explicit DiskUsageStatusListModelHandler(std::shared_ptr<const Metrics> metrics)
        : m_metrics(std::move(metrics)) {}

    void locationChanged(const ActionContext& context) override;
    void modelRefreshed(const ActionContext& context) override { locationChanged(context); }
    void stateUpdated(const ActionContext&) override {}

private:
    std::shared_ptr<const Metrics> m_metrics;
};

} // namespace tovra
