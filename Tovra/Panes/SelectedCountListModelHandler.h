#pragma once

#include "TovraApi/Core/CoreComponent.h"
#include "TovraApi/UI/ListModelHandler.h"

namespace tovra {

// Keeps the status text "core.selected.count" ("1 item selected", "3 items selected") at the beginning of
// the status line; with nothing selected the text goes.
class SelectedCountListModelHandler final : public ListModelHandler, public CoreComponent {
public:
    static constexpr const char* statusId = "core.selected.count";

    void locationChanged(const ActionContext& context) override { update(context); }
    void modelRefreshed(const ActionContext& context) override { update(context); }
    void stateUpdated(const ActionContext& context) override { update(context); }

private:
    static void update(const ActionContext& context);
};

} // namespace tovra
