/*
 * Applies the quick-select matcher to files and rows, and edits the query through a copy.
 */
#include "TovraApi/UI/QuickSelectState.h"

#include "TovraApi/UI/ListModelItem.h"

namespace tovra {

bool QuickSelectState::matches(const FileInfo& info) const {
    // Fetched once, so the matcher tested is the one called; calling an empty std::function would
    // throw.
    const Matcher match = matcher();
    if (!match)
        return true;
    return match(info.path().name()).has_value();
}

bool QuickSelectState::matches(const ListModelItem& item) const {
    if (item.isUp())
        return !hasMatcher();
    return matches(item.info());
}

void MutableQuickSelectState::modifyQuery(const std::function<void(std::string& query)>& change) {
    std::string text = query();
    change(text);
    // Runs even when change left the text as it was.
    setQuery(std::move(text));
}

} // namespace tovra
