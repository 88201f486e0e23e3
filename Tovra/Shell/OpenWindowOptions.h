#pragma once

#include "TovraApi/Util/OptionSet.h"

#include <cstdint>

namespace tovra {

// How opened locations are placed: in the current tab of the front window, or in a new window.
class OpenWindowOptions : public OptionSet<OpenWindowOptions, std::uint8_t> {
public:
    using OptionSet::OptionSet;
    static const OpenWindowOptions reuseCurrentTab;
    static const OpenWindowOptions newWindow;
};

inline constexpr OpenWindowOptions OpenWindowOptions::reuseCurrentTab{1};
inline constexpr OpenWindowOptions OpenWindowOptions::newWindow{2};

} // namespace tovra
