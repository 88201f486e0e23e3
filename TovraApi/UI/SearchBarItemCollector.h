#pragma once

#include "TovraApi/UI/SearchBarItem.h"

#include <memory>
#include <vector>

namespace tovra {

// Receives the items a provider produces; may be called from any thread.
class SearchBarItemCollector {
public:
    virtual ~SearchBarItemCollector() = default;
    // isComplete: the result is final.
    virtual void collect(const std::vector<std::shared_ptr<SearchBarItem>>& items, bool isComplete) = 0;
};

} // namespace tovra
