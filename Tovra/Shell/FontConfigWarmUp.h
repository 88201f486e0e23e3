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
    FontConfigWarmUp(const FontConfigWarmUp&) = delete;
    FontConfigWarmUp& operator=(const FontConfigWarmUp&) = delete;

private:
    std::thread m_thread;
};

} // namespace tovra
