#pragma once

#include "Tovra/Popups/CompletionCandidate.h"
#include "TovraApi/FileModel/File.h"

#include <string>
#include <string_view>
#include <vector>

namespace tovra {

// Completes a typed path against a folder: lists the folder the text names (or the folder holding its last
// component) and offers the entries whose names begin with the typed component, in any case. Works on any
// file system. No state between calls; any number may run at once.
struct FilePathCompleter {
    // At most this many entries of a folder are examined, in listing order.
    static constexpr int entryLimit = 999;

    File folder;
    // False offers folders only.
    bool includeFiles = true;

    // Lists on the calling thread: for background work only. Never fails; sorted by length in characters,
    // then by plain comparison.
    std::vector<CompletionCandidate> candidates(std::string_view text) const;
    // Lists on globalQueue() and delivers there.
    void complete(const std::string& text, CompletionDelivery deliver) const;
    // complete() as a Completer.
    Completer completer() const;
};

} // namespace tovra
