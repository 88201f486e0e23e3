#pragma once

#include "TovraApi/Configuration/ConfigurationKeyProvider.h"
#include "TovraApi/Configuration/ConfigurationSlice.h"

#include <memory>
#include <vector>

namespace tovra {

class NodraFile;

// A key provider that declares whole sections per configuration file.
class ConfigurationSliceProvider : public ConfigurationKeyProvider {
public:
    virtual std::vector<std::shared_ptr<const ConfigurationSlice>> slices(const NodraFile& file) const = 0;

    // The documentation of the sections declared for the user's configuration file: each documented
    // section with a base path (as an object), then its documented keys; later entries win.
    KeyDocs conf() const override;
};

} // namespace tovra
