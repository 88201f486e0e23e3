#pragma once

#include "Tovra/Panes/ListModelState.h"
#include "Tovra/Panes/PreservedState.h"

#include <memory>

namespace tovra {

class ListModel;

// The three points at which a list model captures what it keeps across a recalculation: the same
// entries filtered or ordered anew (by raw index, from the state), the folder listed again (by file,
// from the model and its state) and a new location (nothing).
class PreservedStateCapture {
public:
    virtual ~PreservedStateCapture() = default;
    virtual std::shared_ptr<const PreservedState> light(const ListModelState& state, bool keepCursor,
                                                        bool keepSelection) const = 0;
    virtual std::shared_ptr<const PreservedState> full(const ListModel& model, const ListModelState& state,
                                                       bool keepCursor, bool keepSelection) const = 0;
    std::shared_ptr<const PreservedState> empty() const { return std::make_shared<EmptyPreservedState>(); }
};

} // namespace tovra
