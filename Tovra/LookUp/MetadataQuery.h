#pragma once

#include "Tovra/LookUp/StringLookUpFilter.h"

#include <functional>
#include <string>
#include <vector>

namespace tovra {

// What a metadata query looks for: names that begin with (or contain) text, ignoring case and diacritics,
// holding every filter. An empty text matches every name.
struct MetadataPredicate {
    std::string text;
    bool substring = false;
    std::vector<StringLookUpFilter> filters;
};

// A search of the files under some folders, run off the main thread. Progress and the end are reported on
// the main thread with the whole list found so far (full paths, best first).
class MetadataQuery {
public:
    using Progress = std::function<void(const std::vector<std::string>& paths)>;
    using Finished = std::function<void(const std::vector<std::string>& paths)>;

    virtual ~MetadataQuery() = default;
    virtual void start(Progress progress, Finished finished) = 0;
    // Asks the search to end; never waits. Nothing is reported after it.
    virtual void stop() = 0;
};

// Makes the query for a predicate over scopes (walked in order).
using MetadataQueryFactory = std::function<std::shared_ptr<MetadataQuery>(MetadataPredicate predicate,
                                                                          std::vector<std::string> scopes)>;

} // namespace tovra
