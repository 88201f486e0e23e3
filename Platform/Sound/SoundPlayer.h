#pragma once

#include "Platform/Sound/Sound.h"

namespace platform {

// Plays sounds without waiting for them.
class SoundPlayer {
public:
    virtual ~SoundPlayer() = default;
    // Returns at once, from any thread; a sound that cannot be played is dropped.
    virtual void play(const Sound& sound) = 0;
};

} // namespace platform
