/*
 * Builds a key that hands back the configured node itself, checked for its kind but not for its
 * contents.
 */
#include "Tovra/Config/DeclaredValueKey.h"

namespace tovra {

ConfigurationKey<nodra::ValuePtr> declaredValueKey(const ConfigurationPath& path, nodra::Kind kind,
                                                   KeyDoc doc) {
    const nodra::ValuePtr empty =
        kind == nodra::Kind::Object ? nodra::ValuePtr(nodra::emptyObject()) : nodra::array({});
    return ConfigurationKey<nodra::ValuePtr>(
        path, empty, std::move(doc), [](const nodra::ValuePtr& value) { return value->clone(); },
        [kind](const nodra::NodraValue& value) -> std::optional<nodra::ValuePtr> {
            if (value.kind() != kind)
                return std::nullopt;
            // Shares the node being read instead of cloning it, so a change made through the
            // result would change the document.
            return std::const_pointer_cast<nodra::NodraValue>(value.shared_from_this());
        });
}

} // namespace tovra
