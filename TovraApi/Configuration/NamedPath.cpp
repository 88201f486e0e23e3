/*
 * Writes lists of named paths as Nodra arrays, reads them back, and hashes entries for unordered
 * containers. Reading is lenient per element: one unusable entry does not discard the rest.
 */
#include "TovraApi/Configuration/NamedPath.h"

#include <functional>

namespace tovra {

nodra::ValuePtr NamedPath::serialize(const std::vector<NamedPath>& list) {
    std::vector<nodra::ValuePtr> elements;
    elements.reserve(list.size());
    for (const auto& entry : list) {
        std::vector<std::pair<std::string, nodra::ValuePtr>> members;
        // Leaving the member out keeps a missing name distinct from an empty one, as operator==
        // does.
        if (entry.name)
            members.emplace_back("name", nodra::toNodra(*entry.name));
        members.emplace_back("path", nodra::toNodra(entry.rawPath));
        elements.push_back(nodra::object(std::move(members)));
    }
    return nodra::array(std::move(elements));
}

std::optional<std::vector<NamedPath>> NamedPath::deserialize(const nodra::NodraValue& value) {
    const auto array = value.asArray();
    if (!array)
        return std::nullopt;
    std::vector<NamedPath> list;
    auto sequence = array->sequence();
    while (const auto element = sequence.next()) {
        const auto object = element->asObject();
        if (!object)
            continue;
        const auto path = object->value("path");
        const auto rawPath = path ? path->asString() : std::nullopt;
        // Only the path is required, so the result can be shorter than the array, and even empty,
        // which still differs from the nullopt of a non-array.
        if (!rawPath)
            continue;
        const auto name = object->value("name");
        list.push_back(NamedPath{name ? name->asString() : std::nullopt, *rawPath});
    }
    return list;
}

} // namespace tovra

std::size_t std::hash<tovra::NamedPath>::operator()(const tovra::NamedPath& namedPath) const noexcept {
    const std::hash<std::string> hashText;
    // Must stay consistent with operator==, so both fields and nothing else take part. The + 1
    // keeps a name whose text hashes to 0 apart from no name.
    std::size_t seed = namedPath.name ? (hashText(*namedPath.name) * 31 + 1) : 0;
    return seed * 1000003 ^ hashText(namedPath.rawPath);
}
