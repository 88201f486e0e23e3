#pragma once

#include <functional>

class QObject;

namespace tovra {

// Work that measures text at start-up. The program makes its first window while fontconfig still loads on a
// thread of its own: the window's font metrics wait for that loading, and run just before the window shows.
// Outside that hold, work runs at once. Main thread.
namespace FontsReady {

// Runs `work` now when fonts may be used, else once they may, in the order asked; not at all when a
// `context` was given and is gone by then.
void whenReady(const QObject* context, std::function<void()> work);

// From now until release(), work waits; `wait` runs first at the release and returns once fonts may be used.
void hold(std::function<void()> wait);

// Ends the hold: runs its wait, then the work that waited. Nothing when nothing holds.
void release();

bool ready();

} // namespace FontsReady

} // namespace tovra
