#pragma once

#include <cstdint>
#include <string>

namespace tovra {

// One action() declaration of a Lua plug-in; the functions are identifiers of its FunctionStorage.
struct LuaActionInfo {
    std::string id;
    std::string name;
    std::string menuName;
    std::string shortName;
    // kNoFunction: always applicable.
    std::int64_t isApplicable = 0;
    std::int64_t apply = 0;
};

} // namespace tovra
