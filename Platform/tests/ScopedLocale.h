#pragma once

#include <clocale>
#include <string>

namespace platform::test {

// Sets the C library's whole locale to name while it lives (available() says whether the system has it),
// then puts the earlier one back. Generate one with localedef, e.g. `localedef -i tr_TR -f UTF-8
// tr_TR.UTF-8` (.ci/packages.sh's tovra_ensure_locale).
class ScopedLocale {
public:
    explicit ScopedLocale(const char* name) : m_previous(std::setlocale(LC_ALL, nullptr)) {
        m_available = std::setlocale(LC_ALL, name) != nullptr;
    }
    ~ScopedLocale() { std::setlocale(LC_ALL, m_previous.c_str()); }
    ScopedLocale(const ScopedLocale&) = delete;
    ScopedLocale& operator=(const ScopedLocale&) = delete;

    bool available() const { return m_available; }

private:
    std::string m_previous;
    bool m_available = false;
};

// The locales whose rules differ from C's where tokens and numbers are concerned: the Turkish dotless i
// in case mappings (in UTF-8, and in Latin-5, where the C library's toupper('i') is a byte above 0x7F), the
// German decimal comma.
inline constexpr const char* kTurkishLocale = "tr_TR.UTF-8";
inline constexpr const char* kTurkishLatin5Locale = "tr_TR.ISO-8859-9";
inline constexpr const char* kGermanLocale = "de_DE.UTF-8";

} // namespace platform::test
