#pragma once

#include <thread>

namespace tovra {

// Loads fontconfig's configuration and font caches on a thread of its own while the application and its
// first window are made, so that the window's first font finds them ready instead of loading them on the
// main thread. A font asked for earlier loads them itself, as without it; the two do not conflict. Made in
// main() as soon as the program's locale is settled; the destructor waits for the thread.
class FontConfigWarmUp {
public:
    FontConfigWarmUp();
    ~FontConfigWarmUp();

    // Waits for the loading to end; called before the first window's fonts. A font asked for while the
    // thread still loads would load everything again beside it (fontconfig keeps whichever configuration is
    // published first), which takes longer than what is left of the thread's work.
    void wait();
    FontConfigWarmUp(const FontConfigWarmUp&) = delete;
    FontConfigWarmUp& operator=(const FontConfigWarmUp&) = delete;

private:
    std::thread m_thread;
};

} // namespace tovra
