#pragma once

namespace platform::text {

// Sets the C library's locale of the process as the program wants it, once Qt has set it from the
// environment (QApplication does): the user's dates, messages and sorting stay, while numbers take the C
// conventions (a decimal point, as Lua, JSON and every file format write them) and, where the user's
// character set is UTF-8, character classes and case take those of C.UTF-8 (no Turkish dotless i in
// toupper, tolower or strcasecmp of a library). Call it on the main thread before other threads use the
// locale.
void useProgramLocale();

} // namespace platform::text
