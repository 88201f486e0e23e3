/*
 * Plays sounds on one serial queue through libcanberra functions looked up at run time. play()
 * copies the sound into a queue item; the item lets Output open its context if there is none yet
 * and then start the sound, so the slow work and the context stay off the calling thread. A
 * failure to play ends as a debug line and does not reach the caller.
 */
#include "Platform/Sound/CanberraSoundPlayer.h"

#include "Platform/Dispatch/SerialQueue.h"
#include "Platform/Log/Log.h"

#include <canberra.h>
#include <dlfcn.h>

namespace platform {

namespace {

// libcanberra, loaded by the first sound rather than with the program: start-up neither waits for it nor
// for the codecs it brings. None when it cannot be loaded.
struct Canberra {
    decltype(&::ca_context_create) create;
    decltype(&::ca_context_destroy) destroy;
    decltype(&::ca_context_change_props) changeProps;
    decltype(&::ca_context_open) open;
    decltype(&::ca_context_play) play;
    decltype(&::ca_strerror) strerror;

    static const Canberra* get() {
        // The initializer runs once, and callers on other threads wait for it. A failure is
        // remembered as nullptr too, so loading is not tried again.
        static const Canberra* library = []() -> const Canberra* {
            void* handle = ::dlopen("libcanberra.so.0", RTLD_NOW | RTLD_LOCAL);
            if (!handle) {
                logDebug(std::string("No sounds: ") + ::dlerror());
                return nullptr;
            }
            // Takes the pointer's type from the field it fills, so the cast matches the header's
            // declaration; the && chain below stops at the first missing name.
            const auto symbol = [&]<class Function>(Function& function, const char* name) {
                function = reinterpret_cast<Function>(::dlsym(handle, name));
                return function != nullptr;
            };
            auto* loaded = new Canberra;
            if (symbol(loaded->create, "ca_context_create") &&
                symbol(loaded->destroy, "ca_context_destroy") &&
                symbol(loaded->changeProps, "ca_context_change_props") &&
                symbol(loaded->open, "ca_context_open") && symbol(loaded->play, "ca_context_play") &&
                symbol(loaded->strerror, "ca_strerror"))
                return loaded; // kept for the process, as the library is
            delete loaded;
            logDebug("No sounds: libcanberra lacks a function");
            return nullptr;
        }();
        return library;
    }
};

} // namespace

// Touched only by the items of the player's queue, which keep it alive until they have run.
struct CanberraSoundPlayer::Output {
    ca_context* context = nullptr;

    ~Output() {
        // A context exists only if the library was loaded, so get() is not null here.
        if (context)
            Canberra::get()->destroy(context);
    }

    // The open context, or nullptr with the reason in failure.
    ca_context* open(int& failure) {
        if (context)
            return context;
        const Canberra* canberra = Canberra::get();
        if (!canberra) {
            failure = CA_ERROR_NOTAVAILABLE;
            return nullptr;
        }
        ca_context* created = nullptr;
        failure = canberra->create(&created);
        if (failure != CA_SUCCESS)
            return nullptr;
        canberra->changeProps(created, CA_PROP_APPLICATION_NAME, "Tovra", CA_PROP_APPLICATION_ID,
                              "org.dovel.tovra", nullptr);
        failure = canberra->open(created);
        // context is still null after a failure, so the next sound tries to connect afresh.
        if (failure != CA_SUCCESS) {
            canberra->destroy(created);
            return nullptr;
        }
        context = created;
        return context;
    }

    void play(const Sound& sound) {
        int failure = CA_SUCCESS;
        if (ca_context* open = this->open(failure)) {
            if (sound.kind == Sound::Kind::themed)
                failure = Canberra::get()->play(open, 0, CA_PROP_EVENT_ID, sound.name.c_str(), nullptr);
            else
                failure = Canberra::get()->play(open, 0, CA_PROP_MEDIA_FILENAME, sound.name.c_str(), nullptr);
        }
        // The library can itself report CA_ERROR_NOTAVAILABLE, so the second test tells whether it
        // was loaded; strerror is reached only when it was.
        if (failure == CA_ERROR_NOTAVAILABLE && !Canberra::get())
            logDebug("No sound \"" + sound.name + "\": libcanberra is not available");
        else if (failure != CA_SUCCESS)
            logDebug("No sound \"" + sound.name + "\": " + Canberra::get()->strerror(failure));
    }
};

CanberraSoundPlayer::CanberraSoundPlayer()
    : m_queue(std::make_unique<SerialQueue>("org.dovel.tovra.sound")), m_output(std::make_shared<Output>()) {}

// Defined here because SerialQueue is incomplete in the header, and unique_ptr needs the complete
// type to delete it.
CanberraSoundPlayer::~CanberraSoundPlayer() = default;

void CanberraSoundPlayer::play(const Sound& sound) {
    m_queue->async([output = m_output, sound] { output->play(sound); });
}

void CanberraSoundPlayer::flush() {
    // The queue is serial, so this empty item runs after the sounds queued before it.
    m_queue->sync([] {});
}

const std::shared_ptr<CanberraSoundPlayer>& CanberraSoundPlayer::shared() {
    // The pointer is never deleted, so the player is not destroyed with the statics at exit.
    static const auto* player =
        new std::shared_ptr<CanberraSoundPlayer>(std::make_shared<CanberraSoundPlayer>());
    return *player;
}

} // namespace platform
