#pragma once

#include "TovraApi/Core/CoreComponent.h"
#include "TovraApi/UI/ListModelHandler.h"

#include <memory>

namespace tovra {

class Metrics;

// Keeps the status text "core.files.count" at the beginning of the status line: the total size and count
// of the listed files and the count of folders ("12 KB in 3 files, also 1 folder", "2 folders").
class FileInformationListModelHandler final : public ListModelHandler, public CoreComponent {
public:
    explicit FileInformationListModelHandler(std::shared_ptr<const Metrics> metrics)
        : m_metrics(std::move(metrics)) {}

    void locationChanged(const ActionContext&) override {}
    void modelRefreshed(const ActionContext& context) override;
    void stateUpdated(const ActionContext&) override {}

private:
    std::shared_ptr<const Metrics> m_metrics;
};

} // namespace tovra
