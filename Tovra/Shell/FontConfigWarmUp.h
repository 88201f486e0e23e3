#pragma once

#include <latch>
#include <thread>

namespace tovra {

// Loads fontconfig's configuration and font caches, then Qt's font database, on a thread of its own while
// the application and its first window are made, so that the window's first font finds them ready instead
// of loading them on the main thread. Made first thing in main(); the destructor waits for the thread.
class FontConfigWarmUp {
public:
    // The thread works beside the main thread, off its CPU, once the main thread works without waiting:
    // from the start where the application has no display server to connect to, otherwise once the
    // application exists. While the application connects, the main thread mostly waits on the server, which
    // then needs a CPU of its own more than the main thread does.
    explicit FontConfigWarmUp(bool displayServer);
    ~FontConfigWarmUp();

    // The QApplication exists: once fontconfig has loaded, the thread fills Qt's font database too. The
    // application then lives until wait() has returned.
    void applicationMade();

    // Waits for the loading to end; called before the first window's fonts. A font asked for while the
    // thread still loads would load everything again beside it (fontconfig keeps whichever configuration is
    // published first), which takes longer than what is left of the thread's work.
    void wait();

    // Whether the application made with these arguments connects to a display server: on every Qt platform
    // but the offscreen and minimal ones, chosen with -platform or else QT_QPA_PLATFORM.
    static bool displayServerIn(int argc, char** argv);

    FontConfigWarmUp(const FontConfigWarmUp&) = delete;
    FontConfigWarmUp& operator=(const FontConfigWarmUp&) = delete;

private:
    // Lets the thread go on after fontconfig, with or without an application.
    void proceed(bool withApplication);

    bool m_besideMainThread = false;
    bool m_proceeded = false;
    bool m_withApplication = false;
    std::latch m_proceed{1};
    std::latch m_loaded{1};
    std::thread m_thread;
};

} // namespace tovra
