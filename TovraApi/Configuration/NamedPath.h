#pragma once

#include "Nodra/Nodra.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace tovra {

// A configured place: a path text as written (not normalised: it may be relative or begin with "~")
// and an optional display name.
struct NamedPath {
    std::optional<std::string> name;
    std::string rawPath;

    bool operator==(const NamedPath&) const = default;

    // An array of objects, each with "name" (only when there is one) and then "path".
    static nodra::ValuePtr serialize(const std::vector<NamedPath>& list);
    // Nothing when value is not an array. Elements that are not objects or have no text "path" are
    // skipped; a "name" that is not text gives an entry without a name.
    static std::optional<std::vector<NamedPath>> deserialize(const nodra::NodraValue& value);
};

} // namespace tovra

template <> struct std::hash<tovra::NamedPath> {
    std::size_t operator()(const tovra::NamedPath& namedPath) const noexcept;
};
