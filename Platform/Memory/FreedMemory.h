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

// Sets glibc's allocator up for large structures rebuilt on worker threads (a list of 100,000 files
// recalculated). Called first in main(), before any thread; a setting given in the environment
// (MALLOC_ARENA_MAX, MALLOC_MMAP_THRESHOLD_, MALLOC_TRIM_THRESHOLD_ or its GLIBC_TUNABLES form) still rules.
// - Two arenas, the main thread's and one that every other thread shares. With one per thread, what the
//   calculations free stays spread over many arenas between blocks still in use.
// - Blocks from 4 MiB (a listing's entries) are mapped on their own and given back when freed. By default
//   glibc raises that threshold to the size of each mapped block freed, so every later listing came from an
//   arena, where small blocks allocated meanwhile took its pages: 20 recalculations left the program up to
//   two fifths larger, with nothing more in use.
// - Free memory at the top of an arena is kept up to 8 MiB, so that a calculation's temporaries are not
//   faulted in again on each run; releaseFreedMemory() gives it back after a run of them.
void configureAllocator();

// A requested release is still to come or runs; for checks that read the memory in use. Main thread; the
// end of a release is posted to the main queue.
bool isFreedMemoryReleasePending();

} // namespace platform
