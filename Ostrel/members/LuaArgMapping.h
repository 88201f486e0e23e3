#pragma once

#include "Ostrel/values/AnyLuaValue.h"
#include "Ostrel/values/LuaValue.h"
#include "Ostrel/values/LuaVirtualMachine.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>

namespace ostrel {

// Converts the Lua argument at a stack index (counted from the top, so negative) for a host parameter;
// nothing when it cannot. Given for the positions where the default conversion (getValue, then the
// parameter's exact type) is not what the member wants, such as a Lua integer for a double parameter.
class LuaArgMapping {
public:
    using Fn = std::function<std::optional<AnyLuaValue>(LuaVirtualMachine&, std::int32_t)>;

    explicit LuaArgMapping(Fn fn) : fn(std::move(fn)) {}

    // The standard read of T: its value when the slot holds one, else nothing.
    template <LuaValueType T> static LuaArgMapping from() {
        return LuaArgMapping([](LuaVirtualMachine& vm, std::int32_t index) -> std::optional<AnyLuaValue> {
            if (auto value = LuaValueTraits<T>::get(vm, index))
                return AnyLuaValue(std::move(*value));
            return std::nullopt;
        });
    }

    Fn fn;
};

// The mappings of a function member or a writable property.
struct LuaArgMapper {
    LuaArgMappings mappings;

    // The mapping of argument `position` (from 1), or null for the default conversion.
    const LuaArgMapping* mapping(std::int32_t position) const {
        if (!mappings || position < 1 || static_cast<std::size_t>(position) > mappings->size())
            return nullptr;
        const auto& entry = (*mappings)[static_cast<std::size_t>(position - 1)];
        return entry ? &*entry : nullptr;
    }
};

} // namespace ostrel
