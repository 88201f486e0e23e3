#include "Platform/Text/Locale.h"

#include <clocale>
#include <cstring>
#include <langinfo.h>

namespace platform::text {

void useProgramLocale() {
    std::setlocale(LC_NUMERIC, "C");
    // A character set other than UTF-8 is kept: its bytes would mean other characters under C.UTF-8.
    if (std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0)
        std::setlocale(LC_CTYPE, "C.UTF-8");
}

} // namespace platform::text
