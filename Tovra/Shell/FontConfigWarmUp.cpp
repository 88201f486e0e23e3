#include "Tovra/Shell/FontConfigWarmUp.h"

#include <fontconfig/fontconfig.h>
#include <system_error>

namespace tovra {

FontConfigWarmUp::FontConfigWarmUp() {
    try {
        // FcInit publishes the loaded configuration atomically: a second caller that comes too early
        // loads one of its own and keeps whichever was published first.
        m_thread = std::thread([] { FcInit(); });
    } catch (const std::system_error&) {
        // No thread to spare: the first font loads the configuration on the main thread.
    }
}

FontConfigWarmUp::~FontConfigWarmUp() {
    wait();
}

void FontConfigWarmUp::wait() {
    if (m_thread.joinable())
        m_thread.join();
}

} // namespace tovra
