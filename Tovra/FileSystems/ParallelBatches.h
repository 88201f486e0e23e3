#pragma once

#include <cstddef>
#include <functional>

namespace tovra {

// Runs work(begin, end) over [0, count) in batches of `batch`, on up to seven helper threads beside the
// caller when there are at least four batches (for work that waits on the disk). Returns when every batch
// is done; after a batch throws, no further batch starts and the first exception is thrown here.
void runInParallelBatches(std::size_t count, std::size_t batch,
                          const std::function<void(std::size_t, std::size_t)>& work);

} // namespace tovra
