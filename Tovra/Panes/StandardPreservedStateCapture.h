#pragma once

#include "Tovra/Panes/PreservedStateCapture.h"

namespace tovra {

// The list model's captures as a pane uses them: raw indices across a re-filter or re-ordering, files
// across a reload of the same folder.
class StandardPreservedStateCapture final : public PreservedStateCapture {
public:
    std::shared_ptr<const PreservedState> light(const ListModelState& state, bool keepCursor,
                                                bool keepSelection) const override;
    std::shared_ptr<const PreservedState> full(const ListModel& model, const ListModelState& state,
                                               bool keepCursor, bool keepSelection) const override;
};

} // namespace tovra
