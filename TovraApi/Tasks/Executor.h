#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>

namespace platform {
class DispatchQueue;
}

namespace tovra {

// Runs short computations for the user interface on the global queue and hands back, on the main
// thread, only the newest result of each job: a result whose job was submitted again meanwhile is
// dropped.
class Executor final {
    struct Identity {};

public:
    // One kind of repeated computation in one place of the interface. Copies are the same job.
    template <class T> class Job {
    public:
        Job() : m_identity(std::make_shared<Identity>()) {}

        // Called on the main thread (a call from another thread stops the process); returns at once. async
        // runs on a background thread, update on the main thread with its value, unless the job was submitted
        // again before that value arrived.
        void submit(std::function<T()> async, std::function<void(T)> update) const;

    private:
        std::shared_ptr<const Identity> m_identity;
    };

private:
    // A random (version 4) UUID per submission.
    using SubmissionId = std::array<std::uint64_t, 2>;
    // Runs on the main thread when the submission is still the newest of its job.
    using Delivery = std::function<void()>;

    static Executor& shared();
    void submit(std::shared_ptr<const Identity> job, std::function<Delivery()> async);
    bool takeIfNewest(const Identity* job, const SubmissionId& id);

    // The newest submission of each job with a submission not yet delivered. Touched on the main
    // thread only.
    std::unordered_map<const Identity*, SubmissionId> m_progress;
};

namespace Internal {

// Replaces the queue on which the executor runs work (nullptr: the global queue) and gives the previous
// one back. For tests that decide when background work finishes.
platform::DispatchQueue* replaceExecutorBackgroundQueue(platform::DispatchQueue* queue);

} // namespace Internal

template <class T>
void Executor::Job<T>::submit(std::function<T()> async, std::function<void(T)> update) const {
    Executor::shared().submit(m_identity,
                              [async = std::move(async), update = std::move(update)]() -> Delivery {
                                  // Shared so that the delivery stays copyable for move-only values.
                                  auto value = std::make_shared<T>(async());
                                  return [value, update] { update(std::move(*value)); };
                              });
}

} // namespace tovra
