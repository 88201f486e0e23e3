#pragma once

namespace platform {

// Makes the main queue run on the Qt event loop of the main thread: every post queues one drain there.
// Call once, on the main thread, after the QCoreApplication exists.
void installQtMainQueuePoster();

} // namespace platform
