#include "Tovra/Shell/FontConfigWarmUp.h"

#include "Platform/Dispatch/ThreadPlacement.h"

#include <QFontDatabase>
#include <QStringList>
#include <cstdlib>
#include <cstring>
#include <fontconfig/fontconfig.h>
#include <locale.h>
#include <string_view>
#include <system_error>

namespace tovra {

FontConfigWarmUp::FontConfigWarmUp(bool displayServer) {
    try {
        m_thread = std::thread([this] {
            // The process's locale changes meanwhile (the application takes the user's): fontconfig reads
            // the numbers of its configuration in C's, as the program reads numbers.
            const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
            if (c)
                uselocale(c);
            // FcInit publishes the loaded configuration atomically: a second caller that comes too early
            // loads one of its own and keeps whichever was published first.
            FcInit();
            if (c) {
                uselocale(LC_GLOBAL_LOCALE);
                freelocale(c);
            }
            m_proceed.wait();
            // The main thread asks for no font before wait() returns: the database is filled here alone.
            if (m_withApplication)
                QFontDatabase::families();
            m_loaded.count_down();
        });
        if (!displayServer)
            m_besideMainThread = platform::keepOffCallersCpu(m_thread);
    } catch (const std::system_error&) {
        // No thread to spare: the first font loads the configuration on the main thread.
    }
}

FontConfigWarmUp::~FontConfigWarmUp() {
    proceed(false);
    if (m_thread.joinable())
        m_thread.join();
}

void FontConfigWarmUp::applicationMade() {
    // On the main thread's CPU the two would take turns from now on.
    if (!m_besideMainThread && !m_proceeded)
        m_besideMainThread = platform::keepOffCallersCpu(m_thread);
    proceed(true);
}

bool FontConfigWarmUp::displayServerIn(int argc, char** argv) {
    std::string_view platform;
    if (const char* variable = std::getenv("QT_QPA_PLATFORM"))
        platform = variable;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0)
            platform = argv[i + 1];
    // A list of platforms to try ("wayland;xcb"), each with its options ("offscreen:fontengine=freetype").
    const std::string_view first = platform.substr(0, platform.find_first_of(";:"));
    return first != "offscreen" && first != "minimal";
}

void FontConfigWarmUp::proceed(bool withApplication) {
    if (m_proceeded)
        return;
    m_proceeded = true;
    m_withApplication = withApplication;
    m_proceed.count_down();
}

void FontConfigWarmUp::wait() {
    proceed(false);
    if (m_thread.joinable())
        m_loaded.wait();
}

} // namespace tovra
