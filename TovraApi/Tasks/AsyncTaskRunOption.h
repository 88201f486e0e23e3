#pragma once

#include <optional>
#include <string>

namespace tovra {

// How a submitted task is to be run.
class AsyncTaskRunOption {
public:
    enum class Kind {
        notification,   // announce the task's end; the first such option with a sound name gives the sound
        runImmediately, // start at once, without waiting for a free running place
    };

    static AsyncTaskRunOption notification(std::optional<std::string> soundName) {
        return {Kind::notification, std::move(soundName)};
    }
    static AsyncTaskRunOption runImmediately() { return {Kind::runImmediately, std::nullopt}; }

    Kind kind() const { return m_kind; }
    const std::optional<std::string>& soundName() const { return m_soundName; }

    bool operator==(const AsyncTaskRunOption&) const = default;

private:
    AsyncTaskRunOption(Kind kind, std::optional<std::string> soundName)
        : m_kind(kind), m_soundName(std::move(soundName)) {}

    Kind m_kind;
    std::optional<std::string> m_soundName;
};

} // namespace tovra
