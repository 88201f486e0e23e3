#pragma once

#include <latch>
#include <thread>

namespace tovra {

// Loads fontconfig's configuration and font caches, then Qt's font database, on a thread of its own while
// the application and its first window are made, so that the window's first font finds them ready instead
// of loading them on the main thread. Made first thing in main(); the destructor waits for the thread.
class FontConfigWarmUp {
public:
    FontConfigWarmUp();
    ~FontConfigWarmUp();

    // The QApplication exists: once fontconfig has loaded, the thread fills Qt's font database too. The
    // application then lives until wait() has returned.
    void applicationMade();

    // Waits for the loading to end; called before the first window's fonts. A font asked for while the
    // thread still loads would load everything again beside it (fontconfig keeps whichever configuration is
    // published first), which takes longer than what is left of the thread's work.
    void wait();

    FontConfigWarmUp(const FontConfigWarmUp&) = delete;
    FontConfigWarmUp& operator=(const FontConfigWarmUp&) = delete;

private:
    // Lets the thread go on after fontconfig, with or without an application.
    void proceed(bool withApplication);

    bool m_proceeded = false;
    bool m_withApplication = false;
    std::latch m_proceed{1};
    std::latch m_loaded{1};
    std::thread m_thread;
};

} // namespace tovra
