#include "TovraApi/Tasks/Executor.h"

#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Dispatch/GlobalQueue.h"
#include "Platform/Dispatch/MainQueue.h"
#include "Platform/Log/Log.h"
#include "Platform/Uuid/Uuid.h"
#include "TovraApi/Errors/TovraError.h"
#include "TovraApi/Util/Fatal.h"

#include <atomic>

namespace tovra {

namespace {

std::atomic<platform::DispatchQueue*> g_backgroundQueue{nullptr};

platform::DispatchQueue& backgroundQueue() {
    auto* queue = g_backgroundQueue.load();
    return queue ? *queue : platform::globalQueue();
}

} // namespace

Executor& Executor::shared() {
    static Executor executor;
    return executor;
}

void Executor::submit(std::shared_ptr<const Identity> job, std::function<Delivery()> async) {
    // The newest-submission map is touched on the main thread only; a call from elsewhere would race.
    if (!platform::MainQueue::isMainThread())
        fatalError("Executor jobs are submitted on the main thread");
    const SubmissionId id = platform::randomUuid();
    m_progress[job.get()] = id;
    backgroundQueue().async([this, job = std::move(job), id, async = std::move(async)] {
        Delivery delivery;
        try {
            const platform::BlockingScope job; // jobs read files
            delivery = async();
        } catch (...) {
            // Nothing comes of this submission; say why, and do not leave it recorded as the newest.
            platform::logError("An executor job failed: " +
                               TovraError::from(std::current_exception()).localizedDescription());
        }
        platform::mainQueue().async([this, job, id, delivery = std::move(delivery)] {
            if (takeIfNewest(job.get(), id) && delivery)
                delivery();
        });
    });
}

bool Executor::takeIfNewest(const Identity* job, const SubmissionId& id) {
    const auto entry = m_progress.find(job);
    if (entry == m_progress.end() || entry->second != id)
        return false;
    m_progress.erase(entry);
    return true;
}

namespace Internal {

platform::DispatchQueue* replaceExecutorBackgroundQueue(platform::DispatchQueue* queue) {
    return g_backgroundQueue.exchange(queue);
}

} // namespace Internal

} // namespace tovra
