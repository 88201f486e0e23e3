#pragma once

#include <string>

namespace platform {

// A sound that can be played: an event sound of the freedesktop sound theme ("complete"), which the
// player finds in the user's theme or its fallbacks, or a sound file.
struct Sound {
    enum class Kind { themed, file };

    Kind kind;
    // The event name of a themed sound, the path of a file.
    std::string name;

    static Sound themed(std::string eventName) { return {Kind::themed, std::move(eventName)}; }
    static Sound file(std::string path) { return {Kind::file, std::move(path)}; }

    bool operator==(const Sound&) const = default;
};

} // namespace platform
