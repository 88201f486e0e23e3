#pragma once

#include "TovraApi/Tasks/AsyncTaskContext.h"

#include <functional>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <utility>

namespace tovra {

// The progress record of one queued task. Any thread may read or write it: reads share the lock, a
// write holds it alone, and no lock is held while the change listener runs.
class AsyncTaskContextImpl final : public AsyncTaskContext {
public:
    // Called on the writing thread after each write of the title, subtitle, progress or item progress,
    // changed or not; not for the phase or isRunning.
    using ChangeListener = std::function<void()>;

    explicit AsyncTaskContextImpl(ChangeListener onChange = {}) : m_onChange(std::move(onChange)) {}

    AsyncTaskPhase phase() const override { return read(m_phase); }
    std::string title() const override { return read(m_title); }
    void setTitle(std::string title) override { write(m_title, std::move(title)); }
    std::string subtitle() const override { return read(m_subtitle); }
    void setSubtitle(std::string subtitle) override { write(m_subtitle, std::move(subtitle)); }
    AsyncTaskProgress progress() const override { return read(m_progress); }
    void setProgress(AsyncTaskProgress progress) override { write(m_progress, progress); }
    AsyncTaskProgress itemProgress() const override { return read(m_itemProgress); }
    void setItemProgress(AsyncTaskProgress progress) override { write(m_itemProgress, progress); }

    // For the queue, which tells the listener itself.
    void setPhase(AsyncTaskPhase phase) {
        std::unique_lock lock(m_mutex);
        m_phase = phase;
    }
    // True while a step of the task executes.
    bool isRunning() const { return read(m_isRunning); }
    void setRunning(bool running) {
        std::unique_lock lock(m_mutex);
        m_isRunning = running;
    }

    // Calls the listener as a write of the texts or progress would.
    void notifyChange() const {
        if (m_onChange)
            m_onChange();
    }

private:
    template <class T> T read(const T& field) const {
        std::shared_lock lock(m_mutex);
        return field;
    }
    template <class T, class V> void write(T& field, V&& value) {
        {
            std::unique_lock lock(m_mutex);
            field = std::forward<V>(value);
        }
        notifyChange();
    }

    const ChangeListener m_onChange;
    mutable std::shared_mutex m_mutex;
    AsyncTaskPhase m_phase = AsyncTaskPhase::pending;
    std::string m_title;
    std::string m_subtitle;
    AsyncTaskProgress m_progress = AsyncTaskProgress::indeterminate();
    AsyncTaskProgress m_itemProgress = AsyncTaskProgress::determinate(0);
    bool m_isRunning = false;
};

} // namespace tovra
