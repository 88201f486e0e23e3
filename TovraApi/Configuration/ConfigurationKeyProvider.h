#pragma once

#include "TovraApi/Configuration/KeyDoc.h"
#include "TovraApi/Core/Extension.h"

#include <map>
#include <string>
#include <vector>

namespace tovra {

// The extension point through which the documentation of every configuration key is collected (the
// configuration editors show it and warn with it).
class ConfigurationKeyProvider : public Extension {
public:
    using KeyDocs = std::map<std::vector<std::string>, KeyDoc>;

    ExtensionType extensionType() const override { return extensionTypeOf<ConfigurationKeyProvider>(); }
    // Full key path components to the key's documentation.
    virtual KeyDocs conf() const = 0;
};

} // namespace tovra
