#include "Platform/Sound/CanberraSoundPlayer.h"

#include "Platform/Dispatch/SerialQueue.h"
#include "Platform/Log/Log.h"

#include <canberra.h>

namespace platform {

// Touched only by the items of the player's queue, which keep it alive until they have run.
struct CanberraSoundPlayer::Output {
    ca_context* context = nullptr;

    ~Output() {
        if (context)
            ca_context_destroy(context);
    }

    // The open context, or nullptr with the reason in failure.
    ca_context* open(int& failure) {
        if (context)
            return context;
        ca_context* created = nullptr;
        failure = ca_context_create(&created);
        if (failure != CA_SUCCESS)
            return nullptr;
        ca_context_change_props(created, CA_PROP_APPLICATION_NAME, "Tovra", CA_PROP_APPLICATION_ID,
                                "org.dovel.tovra", nullptr);
        failure = ca_context_open(created);
        if (failure != CA_SUCCESS) {
            ca_context_destroy(created);
            return nullptr;
        }
        context = created;
        return context;
    }

    void play(const Sound& sound) {
        int failure = CA_SUCCESS;
        if (ca_context* open = this->open(failure)) {
            if (sound.kind == Sound::Kind::themed)
                failure = ca_context_play(open, 0, CA_PROP_EVENT_ID, sound.name.c_str(), nullptr);
            else
                failure = ca_context_play(open, 0, CA_PROP_MEDIA_FILENAME, sound.name.c_str(), nullptr);
        }
        if (failure != CA_SUCCESS)
            logDebug("No sound \"" + sound.name + "\": " + ca_strerror(failure));
    }
};

CanberraSoundPlayer::CanberraSoundPlayer()
    : m_queue(std::make_unique<SerialQueue>("org.dovel.tovra.sound")), m_output(std::make_shared<Output>()) {}

CanberraSoundPlayer::~CanberraSoundPlayer() = default;

void CanberraSoundPlayer::play(const Sound& sound) {
    m_queue->async([output = m_output, sound] { output->play(sound); });
}

void CanberraSoundPlayer::flush() {
    m_queue->sync([] {});
}

const std::shared_ptr<CanberraSoundPlayer>& CanberraSoundPlayer::shared() {
    static const auto* player =
        new std::shared_ptr<CanberraSoundPlayer>(std::make_shared<CanberraSoundPlayer>());
    return *player;
}

} // namespace platform
