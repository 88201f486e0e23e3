/*
 * Keeps one service per type key and passes configuration reloads on to the stored services.
 */
#include "Tovra/Shell/ServiceManager.h"

#include <vector>

namespace tovra {

void ServiceManager::registerService(std::shared_ptr<Service> service, std::type_index type) {
    m_services.insert_or_assign(type, std::move(service));
}

std::shared_ptr<Service> ServiceManager::getService(std::type_index type) const {
    const auto found = m_services.find(type);
    return found == m_services.end() ? nullptr : found->second;
}

void ServiceManager::reloadConfiguration() const {
    // A service that registers another while it reloads must not invalidate the walk.
    std::vector<std::shared_ptr<Service>> services;
    services.reserve(m_services.size());
    // The copies also keep a service alive that is replaced during the walk; one registered
    // meanwhile waits for the next reload.
    for (const auto& [type, service] : m_services)
        services.push_back(service);
    for (const auto& service : services)
        service->reloadConfiguration();
}

} // namespace tovra
