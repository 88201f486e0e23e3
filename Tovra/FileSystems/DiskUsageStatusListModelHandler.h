#pragma once

#include "TovraApi/Core/CoreComponent.h"
#include "TovraApi/UI/ListModelHandler.h"

#include <memory>

namespace tovra {

class Metrics;

// Shows the analysed size of the folder a pane shows through a disk-usage view, as the status text
// "core.disk.usage.size" in the middle of the status line; any other folder removes the text.
class DiskUsageStatusListModelHandler final : public ListModelHandler, public CoreComponent {
public:
    explicit DiskUsageStatusListModelHandler(std::shared_ptr<const Metrics> metrics)
        : m_metrics(std::move(metrics)) {}

    void locationChanged(const ActionContext& context) override;
    void modelRefreshed(const ActionContext&) override {}
    void stateUpdated(const ActionContext&) override {}

private:
    std::shared_ptr<const Metrics> m_metrics;
};

} // namespace tovra
