/*
 * Ranks items against a typed query in up to three passes over the same list, each appending its
 * matches to one result, so that a better kind of match stands earlier. The passes share a set of
 * used keys, which keeps a later pass from delivering again what an earlier one took. The layout
 * fallback runs the whole ranking a second time when the first run gave nothing.
 */
#include "Tovra/Popups/ItemMatcher.h"

#include "Platform/Text/Regex.h"
#include "Platform/Text/Text.h"
#include "Tovra/Panes/KeyboardLayout.h"
#include "TovraApi/FileModel/PathText.h"

#include <unordered_set>

namespace tovra {

namespace {

// "op f" becomes ".op.*\bf": the first word after the first character, each further one at a word start.
std::u16string wordPattern(std::string_view query) {
    // The dot has to consume a character: "av" becomes ".av", which finds "Save" but not "avid".
    std::u16string pattern = u".";
    for (const char16_t unit : platform::text::toUtf16(query)) {
        if (unit == u' ')
            pattern += u".*\\b";
        else
            pattern += unit;
    }
    return pattern;
}

} // namespace

SearchBarItems filterSearchBarItems(std::string_view query, const FilterableItems& items) {
    SearchBarItems result;
    if (query.empty()) {
        result.assign(items.begin(), items.end());
        return result;
    }
    const std::string lowerQuery = platform::text::lowercased(query);
    std::unordered_set<std::string> usedKeys;

    for (const auto& item : items) {
        // This pass fills usedKeys without consulting it, so two items that share a key and both
        // begin with the query are both delivered. In the later passes the first item with a key
        // wins.
        if (platform::text::lowercased(item->filterName()).starts_with(lowerQuery)) {
            result.push_back(item);
            usedKeys.insert(item->filterKey());
        }
    }

    if (const auto pattern = platform::text::Regex::compile(std::u16string_view(wordPattern(query)))) {
        for (const auto& item : items) {
            std::string key = item->filterKey();
            if (usedKeys.contains(key))
                continue;
            if (pattern->firstMatch(platform::text::toUtf16(item->filterName()))) {
                result.push_back(item);
                usedKeys.insert(std::move(key));
            }
        }
    }

    for (const auto& item : items) {
        std::string key = item->filterKey();
        if (usedKeys.contains(key))
            continue;
        if (PathText::fuzzyMatches(item->itemText(), query)) {
            result.push_back(item);
            usedKeys.insert(std::move(key));
        }
    }
    return result;
}

SearchBarItems filterSearchBarItemsWithLayoutFallback(std::string_view query, const FilterableItems& items) {
    SearchBarItems result = filterSearchBarItems(query, items);
    if (!result.empty())
        return result;
    const auto retry = layoutRetryQuery(query);
    // The result is empty here, so without a retry query the caller gets an empty list.
    return retry ? filterSearchBarItems(*retry, items) : result;
}

} // namespace tovra
