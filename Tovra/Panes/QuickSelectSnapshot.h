#pragma once

#include "TovraApi/UI/QuickSelectState.h"

#include <string>

namespace tovra {

// A quick select as it was at one moment: what a background calculation and the "previous value" of a
// change hold, so that later typing changes neither.
class QuickSelectSnapshot final : public QuickSelectState {
public:
    QuickSelectSnapshot() = default;
    explicit QuickSelectSnapshot(const QuickSelectState& state)
        : m_query(state.query()), m_matcher(state.matcher()) {}
    QuickSelectSnapshot(std::string query, Matcher matcher)
        : m_query(std::move(query)), m_matcher(std::move(matcher)) {}

    std::string query() const override { return m_query; }
    Matcher matcher() const override { return m_matcher; }

private:
    std::string m_query;
    Matcher m_matcher;
};

} // namespace tovra
