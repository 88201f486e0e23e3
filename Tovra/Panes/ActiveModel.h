#pragma once

#include "TovraApi/UI/ActionContext.h"
#include "TovraApi/UI/MutableListModel.h"
#include "TovraApi/UI/PaneContext.h"

#include <memory>

namespace tovra {

// The list model of the context's active pane; null without one.
inline std::shared_ptr<MutableListModel> activeModel(const ActionContext& context) {
    return context.activePane ? context.activePane->model() : nullptr;
}

} // namespace tovra
