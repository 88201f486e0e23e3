/*
 * Keeps one shared empty query, built on first use, so callers get a lasting reference.
 */
#include "TovraApi/UI/SearchBarQuery.h"

namespace tovra {

const SearchBarQuery& SearchBarQuery::empty() {
    static const SearchBarQuery query;
    return query;
}

} // namespace tovra
