#pragma once

#include "Platform/Sound/SoundPlayer.h"

#include <memory>

namespace platform {

class SerialQueue;

// Plays through libcanberra on a serial background queue, so that connecting to the sound server never
// holds up the caller. Without a sound device, server or theme it stays silent and writes one debug line
// per sound it could not play.
class CanberraSoundPlayer final : public SoundPlayer {
public:
    CanberraSoundPlayer();
    ~CanberraSoundPlayer() override;

    void play(const Sound& sound) override;
    // Waits until every sound handed over so far has been passed to the sound system.
    void flush();

    // One player for the process.
    static const std::shared_ptr<CanberraSoundPlayer>& shared();

private:
    struct Output;
    std::unique_ptr<SerialQueue> m_queue;
    std::shared_ptr<Output> m_output;
};

} // namespace platform
