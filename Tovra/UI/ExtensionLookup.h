#pragma once

#include "TovraApi/Core/Extension.h"

#include <memory>
#include <vector>

namespace tovra {

// Where the application finds the registered extensions of a point (file-system providers, …), in the
// order they were registered.
class ExtensionLookup {
public:
    virtual ~ExtensionLookup() = default;

    virtual std::vector<std::shared_ptr<Extension>> extensions(ExtensionType point) const = 0;

    // The extensions of Point, as that type.
    template <class Point> std::vector<std::shared_ptr<Point>> extensionsOf() const {
        std::vector<std::shared_ptr<Point>> result;
        for (auto& extension : extensions(extensionTypeOf<Point>())) {
            if (auto typed = std::dynamic_pointer_cast<Point>(extension))
                result.push_back(std::move(typed));
        }
        return result;
    }
};

} // namespace tovra
