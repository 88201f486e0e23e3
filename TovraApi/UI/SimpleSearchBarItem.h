#pragma once

#include "TovraApi/UI/SearchBarItem.h"

#include <optional>
#include <string>

namespace tovra {

// A one-line search-bar row: the title and a short hint at the right (a hotkey, for instance).
class SimpleSearchBarItem : public virtual SearchBarItem {
public:
    virtual std::optional<std::string> hint() const = 0;
};

} // namespace tovra
