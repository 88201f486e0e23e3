/*
 * Converts an optional last action to and from a list of texts, where the empty list stands for
 * none in both directions.
 */
#include "Tovra/State/LastActionInfo.h"

namespace tovra {

std::vector<std::string> TovraState::LastActionInfo::toStored(const std::optional<LastActionInfo>& info) {
    if (!info)
        return {};
    return {info->actionId, info->query};
}

std::optional<TovraState::LastActionInfo>
TovraState::LastActionInfo::fromStored(const std::vector<std::string>& stored) {
    if (stored.size() != 2)
        return std::nullopt;
    return LastActionInfo{stored[0], stored[1]};
}

} // namespace tovra
