#pragma once

#include <thread>

namespace platform {

// Linux places a new thread by the load its CPUs carried lately, and often puts it on its creator's CPU even
// while another is idle: the two then take turns on one CPU until a balance moves one of them, a few
// milliseconds later. A thread started to work beside its creator is kept off the creator's CPU instead,
// where the process may use another, for as long as it runs: meant for a thread that ends with that work.
// Returns whether the thread was moved.
bool keepOffCallersCpu(std::thread& thread);

} // namespace platform
