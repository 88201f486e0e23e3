#pragma once

namespace platform {

// Gives the memory that the allocator holds free back to the system, for code that has just freed a large
// structure built on other threads: glibc's malloc keeps memory freed into a worker thread's arena for that
// arena's next use, so a structure rebuilt on whichever worker is free each time (a list of 100,000 files
// recalculated) leaves a copy's worth in each arena it went through.
// Called on the main thread. The release comes once no request has come for a second, on the
// global queue: a run of rebuilds (themes previewed one after another) reuses the memory it frees rather
// than fault it back in after each release.
void releaseFreedMemory();

// Keeps the allocator to two arenas, the main thread's and one that every other thread shares. With one
// per thread, what the calculations free stays spread over many arenas between blocks still in use, which
// even a release cannot give back: 20 recalculations of 100,000 files then left the program up to half as
// large again. Called first in main(), before any thread; MALLOC_ARENA_MAX in the environment still rules.
void limitArenas();

// A requested release is still to come or runs; for checks that read the memory in use. Main thread; the
// end of a release is posted to the main queue.
bool isFreedMemoryReleasePending();

} // namespace platform
