#pragma once

#include "Nodra/Nodra.h"
#include "TovraApi/Configuration/ConfigurationKey.h"

namespace tovra {

// A key declared for its place and documentation before the feature that reads it exists: its value is
// the configured value as written when it is of the given kind (an array or an object), else the next
// layer's; the default is an empty value of that kind. The feature replaces it with its typed key.
ConfigurationKey<nodra::ValuePtr> declaredValueKey(const ConfigurationPath& path, nodra::Kind kind,
                                                   KeyDoc doc);

} // namespace tovra
