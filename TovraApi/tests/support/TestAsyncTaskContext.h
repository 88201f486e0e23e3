/*
 * Holds a task's phase, texts and progress in memory for tests. Each accessor goes through read or
 * write, which share one mutex, so single values are consistent but two calls in a row are not one
 * atomic step.
 */
#pragma once

#include "TovraApi/Tasks/AsyncTaskContext.h"

#include <mutex>
#include <string>

namespace tovra::test {

// A task context whose phase the test sets; every property is guarded, so a step may report from a
// background thread while the test reads.
class TestAsyncTaskContext final : public AsyncTaskContext {
public:
    AsyncTaskPhase phase() const override { return read(m_phase); }
    void setPhase(AsyncTaskPhase phase) { write(m_phase, phase); }
    std::string title() const override { return read(m_title); }
    void setTitle(std::string title) override { write(m_title, std::move(title)); }
    std::string subtitle() const override { return read(m_subtitle); }
    void setSubtitle(std::string subtitle) override { write(m_subtitle, std::move(subtitle)); }
    AsyncTaskProgress progress() const override { return read(m_progress); }
    void setProgress(AsyncTaskProgress progress) override { write(m_progress, progress); }
    AsyncTaskProgress itemProgress() const override { return read(m_itemProgress); }
    void setItemProgress(AsyncTaskProgress progress) override { write(m_itemProgress, progress); }

private:
    // Returns by value: the copy is made while the lock is held, so no reference to a guarded
    // field gets out.
    template <class T> T read(const T& field) const {
        std::lock_guard lock(m_mutex);
        return field;
    }
    template <class T, class V> void write(T& field, V&& value) {
        std::lock_guard lock(m_mutex);
        field = std::forward<V>(value);
    }

    // Mutable because the const getters have to lock it too.
    mutable std::mutex m_mutex;
    // A new context counts as running, with both progress values indeterminate until a step
    // reports.
    AsyncTaskPhase m_phase = AsyncTaskPhase::running;
    std::string m_title;
    std::string m_subtitle;
    AsyncTaskProgress m_progress = AsyncTaskProgress::indeterminate();
    AsyncTaskProgress m_itemProgress = AsyncTaskProgress::indeterminate();
};

} // namespace tovra::test
