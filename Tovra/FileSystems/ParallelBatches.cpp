/*
 * Spreads an index range over threads through one shared atomic counter. The caller and its
 * helpers run the same loop, claiming batches until the range is used up or a batch fails. The
 * helpers work on this function's locals by reference, so they are joined before it returns or
 * rethrows.
 */
#include "Tovra/FileSystems/ParallelBatches.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace tovra {

void runInParallelBatches(std::size_t count, std::size_t batch,
                          const std::function<void(std::size_t, std::size_t)>& work) {
    std::atomic<std::size_t> nextBatch{0};
    std::atomic<bool> failed{false};
    std::exception_ptr error;
    std::mutex errorMutex;
    const auto run = [&] {
        for (;;) {
            // With count 10 and batch 4 the claims start at 0, 4 and 8, the last cut to [8, 10); a
            // claim at 12 ends the loop.
            const auto start = nextBatch.fetch_add(batch);
            if (start >= count || failed)
                return;
            try {
                work(start, std::min(count, start + batch));
            } catch (...) {
                std::lock_guard lock(errorMutex);
                if (!error)
                    error = std::current_exception();
                failed = true;
                return;
            }
        }
    };
    // hardware_concurrency() may answer 0, which still gives one helper.
    const auto threads =
        count < 4 * batch ? 0
                          : std::min<std::size_t>(std::max(2u, std::thread::hardware_concurrency()), 8) - 1;
    std::vector<std::thread> helpers;
    for (std::size_t i = 0; i < threads; ++i) {
        try {
            helpers.emplace_back(run);
        } catch (const std::system_error&) {
            break; // No thread to spare: the helpers started so far and this one do the work.
        }
    }
    run();
    for (auto& helper : helpers)
        helper.join();
    if (error)
        std::rethrow_exception(error);
}

} // namespace tovra
