/*
 * Wraps each capture in a shared pointer to const, so holders can share a snapshot but not change
 * it through that pointer. light works from the state alone, while full also passes on the model;
 * both hand the keep flags through unchanged.
 */
#include "Tovra/Panes/StandardPreservedStateCapture.h"

namespace tovra {

std::shared_ptr<const PreservedState>
StandardPreservedStateCapture::light(const ListModelState& state, bool keepCursor, bool keepSelection) const {
    return std::make_shared<LightPreservedState>(
        LightPreservedState::capture(state, keepCursor, keepSelection));
}

std::shared_ptr<const PreservedState> StandardPreservedStateCapture::full(const ListModel& model,
                                                                          const ListModelState& state,
                                                                          bool keepCursor,
                                                                          bool keepSelection) const {
    return std::make_shared<FullPreservedState>(
        FullPreservedState::capture(model, state, keepCursor, keepSelection));
}

} // namespace tovra
