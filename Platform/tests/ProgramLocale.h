#pragma once

#include "Platform/Text/Locale.h"

#include <clocale>

namespace platform::test {

// Gives a test process the C library's locale the program runs under: the environment's, as QApplication
// sets it, with the program's own changes. Test mains call it before any thread starts; a test that makes a
// QApplication calls platform::text::useProgramLocale() after it, as the program's main() does.
inline void useProgramLocaleFromEnvironment() {
    std::setlocale(LC_ALL, "");
    platform::text::useProgramLocale();
}

} // namespace platform::test
