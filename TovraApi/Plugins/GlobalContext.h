#pragma once

#include "Ostrel/values/LuaUserValue.h"
#include "TovraApi/Plugins/Service.h"

#include <cstdint>
#include <memory>
#include <typeindex>

namespace ostrel {
class LuaVirtualMachine;
}

namespace tovra {

class ActionRepository;
class AsyncTaskQueue;
class Configuration;
class Metrics;

// The process-wide state the application hands to the framework once (see TovraApiManager), reached
// through globalContext().
//
// Lua: "application" (the TovraApplication), "actions" (the action repository) and
// ctx:get("a", "b", …), the configuration value at that path or nil.
class GlobalContext : public ostrel::LuaUserValue {
public:
    OSTREL_LUA_TYPE_NAME("GlobalContext")

    virtual std::shared_ptr<Configuration> configuration() const = 0;
    virtual std::shared_ptr<ActionRepository> actionRepository() const = 0;
    virtual std::shared_ptr<AsyncTaskQueue> taskQueue() const = 0;
    virtual std::shared_ptr<Metrics> metrics() const = 0;

    // The service registered under exactly this type, or null. Implementations bring the typed form into
    // scope with `using GlobalContext::getService;`.
    virtual std::shared_ptr<Service> getService(std::type_index type) const = 0;

    // The service registered under exactly S. A service the application never registered is a fault of the
    // host program and stops the process.
    template <class S> std::shared_ptr<S> getService() const {
        auto service = findService<S>();
        if (!service)
            missingService(typeid(S).name());
        return service;
    }

    // The service registered under exactly S, or null: for services a host may go without.
    template <class S> std::shared_ptr<S> findService() const {
        return std::dynamic_pointer_cast<S>(getService(std::type_index(typeid(S))));
    }

    // The Lua function "get", called as a method: the arguments after the object are the components of a
    // configuration path (strings only); no component gives nil.
    static std::int32_t luaGetConfigurationValue(const std::shared_ptr<GlobalContext>& context,
                                                 ostrel::LuaVirtualMachine& vm);

    ostrel::LuaMembers luaMembers() const override;

private:
    [[noreturn]] static void missingService(const char* typeName);
};

} // namespace tovra
