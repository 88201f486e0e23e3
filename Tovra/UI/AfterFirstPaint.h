#pragma once

#include <functional>

namespace tovra {

// Runs work on the main thread once a window painted: two turns of the event loop after the first paint of
// a window (after the rest of that update and what it queued), or two turns from now when a window shows
// already. At once without an application. Work that never runs (no window ever painted) goes with the
// application. Main thread.
void runAfterFirstPaint(std::function<void()> work);

} // namespace tovra
