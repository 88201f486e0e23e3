#pragma once

#include "TovraApi/Plugins/Service.h"

#include <string>

namespace tovra {

// The favorites file as a service of the global context.
class FavoritesService : public Service {
public:
    // Adds the path under the name (a taken name gets a unique variant) unless the name already holds that
    // path, then writes the file.
    virtual void addFavorite(const std::string& name, const std::string& path) = 0;
};

} // namespace tovra
