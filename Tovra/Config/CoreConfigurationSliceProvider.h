#pragma once

#include "TovraApi/Configuration/ConfigurationSliceProvider.h"
#include "TovraApi/Core/CoreComponent.h"

#include <memory>
#include <vector>

namespace tovra {

// The application's own sections of conf.nodra, for the editors' documentation and checks.
class CoreConfigurationSliceProvider final : public ConfigurationSliceProvider, public CoreComponent {
public:
    // The core sections, theme first, for the user's conf.nodra (compared by path); nothing for any
    // other file (favorites, themes, the default configuration).
    std::vector<std::shared_ptr<const ConfigurationSlice>> slices(const NodraFile& file) const override;

    // The core sections in their order.
    static const std::vector<std::shared_ptr<const ConfigurationSlice>>& coreSlices();
};

} // namespace tovra
