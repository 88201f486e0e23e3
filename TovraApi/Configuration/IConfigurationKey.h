#pragma once

#include "TovraApi/Configuration/ConfigurationPath.h"
#include "TovraApi/Configuration/KeyDoc.h"

#include <memory>
#include <optional>

namespace tovra {

// A configuration key whatever its value type: what lists of keys of several types need.
class IConfigurationKey {
public:
    virtual ~IConfigurationKey() = default;
    virtual const ConfigurationPath& path() const = 0;
    virtual const std::optional<KeyDoc>& doc() const = 0;
};

using AnyConfigurationKey = std::shared_ptr<const IConfigurationKey>;

} // namespace tovra
