#pragma once

#include "Tovra/Panes/ListModelConfiguration.h"
#include "Tovra/Panes/ListModelState.h"
#include "Tovra/Panes/PreservedState.h"
#include "Tovra/Panes/QueryMatcher.h"
#include "TovraApi/FileModel/ListOrdering.h"
#include "TovraApi/FileModel/NameFileComparator.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tovra {

// Everything one calculation of a list reads, copied on the main thread: later changes of the model
// (typing, a new ordering, a new configuration) never reach a running calculation.
struct ListCalculationRequest {
    std::shared_ptr<const LoadedFolder> folder;
    ListModelConfiguration configuration;
    // Both readings of the query: the calculation decides between them over the folder's list.
    QueryMatcher quickSelect;
    ListOrdering ordering{NameFileComparator::instance(), true, true};
    std::shared_ptr<const PreservedState> preserved = std::make_shared<EmptyPreservedState>();
    std::optional<std::string> nameToSelect;
};

// The visible list of a loaded folder, computed off the main thread in two steps: filtering (the
// constructor) and ordering with cursor placement (finish()). Between them provisional() can give the
// first rows in their final order without sorting the rest.
//
// The steps: entries pass in stored order when they are not hidden (unless shown), the global filter,
// the filter and, when asked, the quick select accept them, up to maxItemCount; they are ordered
// (plain folders on top in either direction when asked, then the comparator, then the name, both in the
// ordering's direction, then their stored order); the go-up row comes first when enabled and the folder
// has a parent; the cursor goes to the last row named nameToSelect (canonically equal), then the
// preserved state is restored, then a list still without a cursor puts it on the go-up row
// (selectGoUpFolderOnEnter) or on the first entry the quick select accepts, else on a matching row 0.
// The quick select matches by quickSelectMatcher().
class ListCalculation {
public:
    // Whether an entry is listed, before the quick select and the item limit.
    static bool lists(const ListModelConfiguration& configuration, const FileInfo& info);
    // The reading of a query that a list of the folder matches: the translation only when no listed entry
    // matches the query as typed.
    static QuickSelectState::Matcher quickSelectMatcher(const LoadedFolder& folder,
                                                        const ListModelConfiguration& configuration,
                                                        const QueryMatcher& query);

    explicit ListCalculation(ListCalculationRequest request);
    ~ListCalculation();
    ListCalculation(const ListCalculation&) = delete;
    ListCalculation& operator=(const ListCalculation&) = delete;

    // Entries that passed the filters.
    std::size_t keptCount() const;

    // A state with the go-up row and the first `rows` entries in final order and the cursor placed on
    // them as a new location would place it (the preserved state is not restored). None when every
    // entry fits: the full state then costs no more.
    std::optional<ListModelState> provisional(std::size_t rows);

    // The full state. Call once.
    ListModelState finish();

private:
    struct Keys;
    ListModelState makeState(std::vector<std::int64_t> entryRows, bool restore) const;

    ListCalculationRequest m_request;
    QuickSelectState::Matcher m_matcher;
    std::size_t m_keptCount = 0;
    std::unique_ptr<Keys> m_keys;
};

// The full state in one go.
ListModelState calculateState(ListCalculationRequest request);

} // namespace tovra
