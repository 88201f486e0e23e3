#pragma once

#include "TovraApi/UI/QuickSelectState.h"

#include <utility>

namespace tovra {

// The two readings of a quick-select query: as typed, and as the Russian layout's keys give it in Latin
// (only for a query without a Latin letter that the translation changes). The translation is matched only
// over a list where no name matches the query as typed: one list never mixes the two readings.
struct QueryMatcher {
    using Matcher = QuickSelectState::Matcher;

    QueryMatcher() = default;
    // A query with one reading.
    QueryMatcher(Matcher typed) : typed(std::move(typed)) {}
    QueryMatcher(Matcher typed, Matcher translated)
        : typed(std::move(typed)), translated(std::move(translated)) {}

    // Something to match.
    explicit operator bool() const { return typed || translated; }

    // The matcher for one list: `anyMatches(typed)` answers whether some name of the list matches the query
    // as typed; it is asked only when both readings exist.
    template <class AnyMatches> Matcher forList(AnyMatches&& anyMatches) const {
        if (!translated)
            return typed;
        if (!typed)
            return translated;
        return anyMatches(typed) ? typed : translated;
    }

    // The matcher for a list of names.
    template <class Names> Matcher forNames(const Names& names) const {
        return forList([&names](const Matcher& matcher) {
            for (const auto& name : names) {
                if (matcher(name))
                    return true;
            }
            return false;
        });
    }

    Matcher typed;
    // None when the query has no second reading.
    Matcher translated;
};

} // namespace tovra
