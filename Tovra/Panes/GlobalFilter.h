#pragma once

#include "Tovra/Panes/ListModelConfiguration.h"

#include <string>
#include <vector>

namespace tovra {

// The filter every list of every pane applies before its own: a name passes when each pattern matches it
// completely ("^" + pattern + "$", ICU syntax, letter case as written, over the name's UTF-16 units).
// A pattern that does not compile is left out without a message; no pattern left lets everything pass,
// and so does an empty filter. With alwaysShowFolders a folder passes whatever its name. Safe to call
// from several threads at once.
ListModelConfiguration::Filter makeGlobalFilter(const std::vector<std::string>& patterns,
                                                bool alwaysShowFolders);

} // namespace tovra
