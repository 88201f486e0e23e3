/*
 * Keeps one process-wide text behind a mutex: a scope swaps its own in and puts the outer one back
 * at its end, so scopes must end in reverse order.
 */
#include "Tovra/Plugins/PluginActivity.h"

#include <mutex>
#include <utility>

namespace tovra {

namespace {

std::mutex& activityMutex() {
    static std::mutex mutex;
    return mutex;
}

std::string& activityText() {
    static std::string text;
    return text;
}

} // namespace

PluginActivity::PluginActivity(std::string what) {
    const std::lock_guard lock(activityMutex());
    m_outer = std::exchange(activityText(), std::move(what));
}

PluginActivity::~PluginActivity() {
    const std::lock_guard lock(activityMutex());
    activityText() = std::move(m_outer);
}

std::string PluginActivity::current() {
    const std::lock_guard lock(activityMutex());
    // The copy is made before the lock is released.
    return activityText();
}

} // namespace tovra
