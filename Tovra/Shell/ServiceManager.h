#pragma once

#include "TovraApi/Plugins/Service.h"

#include <memory>
#include <typeindex>
#include <unordered_map>

namespace tovra {

// The application's services, each stored under exactly one type: a lookup by a base class or by an
// interface the service also implements finds nothing. Main thread only.
class ServiceManager {
public:
    // Stores the service under type, replacing (and releasing) one stored there before.
    void registerService(std::shared_ptr<Service> service, std::type_index type);
    template <class S> void registerService(std::shared_ptr<S> service) {
        registerService(std::static_pointer_cast<Service>(std::move(service)), std::type_index(typeid(S)));
    }

    // The service stored under exactly type, or null.
    std::shared_ptr<Service> getService(std::type_index type) const;

    // Tells every registered service once, in no particular order.
    void reloadConfiguration() const;

    std::size_t size() const { return m_services.size(); }

private:
    std::unordered_map<std::type_index, std::shared_ptr<Service>> m_services;
};

} // namespace tovra
