#pragma once

#include "Tovra/State/TovraState.h"

namespace tovra {

// The action last chosen in the actions search bar and what was typed when it was chosen.
struct TovraState::LastActionInfo {
    std::string actionId;
    std::string query;

    bool operator==(const LastActionInfo&) const = default;

    // [actionId, query]; [] for none.
    static std::vector<std::string> toStored(const std::optional<LastActionInfo>& info);
    // Exactly two texts give a value; any other length none.
    static std::optional<LastActionInfo> fromStored(const std::vector<std::string>& stored);
};

} // namespace tovra
