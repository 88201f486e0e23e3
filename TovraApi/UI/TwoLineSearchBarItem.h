#pragma once

#include "TovraApi/UI/SearchBarItem.h"

#include <string>

namespace tovra {

// A two-line search-bar row: the title over a subtitle (a file name over its path, for instance).
class TwoLineSearchBarItem : public virtual SearchBarItem {
public:
    virtual std::string subtitle() const = 0;
};

} // namespace tovra
