#pragma once

#include "Nodra/Nodra.h"
#include "Ostrel/values/LuaValues.h"

#include <cstdint>
#include <optional>

namespace tovra {

// Between configuration values and Lua values: the conversions of keys through which Lua plug-ins read
// any configuration entry.
class NodraValueConversion {
public:
    // Texts, booleans, integers of every width, floats and doubles become literals; a list of texts an
    // array; a map from text to Lua values an object without the members that convert to null;
    // anything else (other lists, nil, host objects) null.
    static nodra::ValuePtr convertToNodraValue(const ostrel::AnyLuaValue& value);
    // Objects become maps and arrays lists, both without the members that convert to nothing; null
    // becomes LuaNull; integers (colours included) Int64, doubles Double. Identifiers and values that
    // could not be parsed convert to nothing.
    static std::optional<ostrel::AnyLuaValue> convertFromNodraValue(const nodra::NodraValue& value);

    // The Lua face: pushes the converted value (nil when it converts to nothing).
    static void push(ostrel::LuaVirtualMachine& vm, const nodra::NodraValue& value);
    // The slot at index as a configuration value; a table is read as a map from text to its values.
    static nodra::ValuePtr read(ostrel::LuaVirtualMachine& vm, std::int32_t index);
};

} // namespace tovra
