#pragma once

#include "TovraApi/Configuration/ConfigurationListener.h"

namespace tovra {

// An application service, registered and found by its exact type.
class Service : public ConfigurationListener {
public:
    // Called once the service is registered. Services of the application do nothing here.
    virtual void serviceRegistered() {}
};

} // namespace tovra
