/*
 * Implements what scripts see of the global context, and the fatal exit for a service that is not
 * registered. Reading a configuration value takes the path from the Lua stack, looks it up in the
 * context's current configuration and pushes the result back.
 */
#include "TovraApi/Plugins/GlobalContext.h"

#include "Ostrel/members/LuaMembersBuilder.h"
#include "Ostrel/values/LuaValues.h"
#include "TovraApi/Configuration/Configuration.h"
#include "TovraApi/Configuration/NodraValueConversion.h"
#include "TovraApi/Plugins/TovraApplication.h"
#include "TovraApi/UI/ActionRepository.h"
#include "TovraApi/Util/Fatal.h"

#include <string>
#include <vector>

namespace tovra {

using ostrel::AnyLuaValue;
using ostrel::LuaVirtualMachine;

// The name comes from typeid, so its spelling depends on the compiler and may be mangled.
void GlobalContext::missingService(const char* typeName) {
    fatalError(std::string("no service is registered under ") + typeName);
}

std::int32_t GlobalContext::luaGetConfigurationValue(const std::shared_ptr<GlobalContext>& context,
                                                     LuaVirtualMachine& vm) {
    // The object is left out of the count: ctx:get("a", "b") gives 2 and ctx:get() gives 0.
    const std::int32_t count = vm.getArgumentCount(true);
    // ctx.get() leaves no slot for the object; a script must get an error, not stop the application.
    if (count < 0)
        vm.raiseError(AnyLuaValue(std::string("Receiver is not passed for 'get()'")));
    if (count == 0) {
        vm.pushNil();
        return 1;
    }
    std::vector<std::string> components;
    // A negative count would turn into a huge size here, hence the check above.
    components.reserve(std::size_t(count));
    // Slot 1 holds the object, so the components start at 2; with a count of 2 the loop reads
    // slots 2 and 3.
    for (std::int32_t index = 2; index <= count + 1; ++index) {
        // The type is tested first so that a number is refused rather than read as text.
        auto component = vm.getType(index) == ostrel::LuaType::String ? vm.getString(index) : std::nullopt;
        if (!component)
            vm.unexpectedType(index, ostrel::LuaType::String);
        components.push_back(std::move(*component));
    }
    // The key is made for this one call, and its default is Lua's null, which is how a path
    // without a value comes out as nil.
    const ConfigurationKey<AnyLuaValue> key(
        ConfigurationPath(std::move(components)), AnyLuaValue(ostrel::LuaNull::instance), std::nullopt,
        [](const AnyLuaValue& value) { return NodraValueConversion::convertToNodraValue(value); },
        [](const nodra::NodraValue& value) { return NodraValueConversion::convertFromNodraValue(value); });
    vm.push(context->configuration()->get(key));
    // Tells Lua how many results were pushed.
    return 1;
}

ostrel::LuaMembers GlobalContext::luaMembers() const {
    static const ostrel::LuaMembers members = [] {
        ostrel::LuaMembersBuilder<GlobalContext> builder;
        builder.addProperty("application", [](const GlobalContext&) { return TovraApplication::instance(); });
        builder.addFunction("__tostring", false, std::nullopt,
                            [](const GlobalContext&) { return std::string("GlobalContext"); });
        builder.addProperty("actions",
                            [](const GlobalContext& context) { return context.actionRepository(); });
        // Registered raw because the number of arguments varies, so the function reads the stack
        // itself.
        builder.addRawFunction("get", false, &GlobalContext::luaGetConfigurationValue);
        return builder.build();
    }();
    return members;
}

} // namespace tovra
