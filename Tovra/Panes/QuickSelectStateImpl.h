#pragma once

#include "Tovra/Config/QuickSelectConfiguration.h"
#include "Tovra/Panes/ListQuickSelectState.h"
#include "Tovra/Panes/QueryMatcher.h"
#include "TovraApi/UI/QuickSelectState.h"
#include "TovraApi/Util/CachedValue.h"

#include <memory>
#include <string>
#include <string_view>

namespace tovra {

class Configuration;

// The matcher of a quick-select query; none when nothing is to be matched. Case is ignored throughout.
//  - "", "/", "//": none.
//  - "/rest": rest is an ICU regular expression (none when it does not compile), found anywhere.
//  - "\rest": rest found anywhere as plain text; "^rest": rest at the start of the name (none for an
//    empty rest).
//  - anything else by defaultMode with the whole query: regex and substring as above, prefix as "^", and
//    word: the query where a word begins or after an underscore (the underscore is part of the range).
// Only the first character is special: "\^ab" finds "^ab" anywhere, "/^ab" anchors ab at the start.
// A query without a Latin letter has a second reading: the query as the Russian layout's keys give it in
// Latin ("руддщ" finds "hello"), matched over a list where no name matches the query as typed.
// Matchers may be called from several threads at once; they share one compiled pattern.
QueryMatcher makeQueryMatcher(std::string_view query, QuickSelectMode defaultMode);

// A list model's quick select: the query typed and the matcher made from it. A value; the list model keeps
// one and changes it through setQuery or modifyQuery, after which it filters again.
//
// The matcher is made when the query is written, with the default mode as configured at that moment; a
// configuration change alone leaves the matcher as it is until the query is written again.
class QuickSelectStateImpl final : public ListQuickSelectState {
public:
    explicit QuickSelectStateImpl(CachedValue<QuickSelectMode> defaultMode);
    // The default mode is the configuration's "behavior.quickSelect.defaultMode", read again after a
    // reload.
    explicit QuickSelectStateImpl(std::shared_ptr<const Configuration> configuration);

    std::string query() const override { return m_query; }
    // The query as typed.
    Matcher matcher() const override { return m_matcher.typed; }
    QueryMatcher queryMatcher() const override { return m_matcher; }
    void setQuery(std::string query) override;

private:
    CachedValue<QuickSelectMode> m_defaultMode;
    QueryMatcher m_matcher;
    std::string m_query;
};

} // namespace tovra
