/*
 * Gives Lua scripts their view of Path: properties, path operations, equality and text conversion.
 * The member table binds to the C++ methods of Path, so scripts and native code share one
 * behaviour. Text arguments of "resolve" pass through a byte-exact mapping built on pathTextAt().
 */
#include "TovraApi/FileModel/PathLua.h"

#include "TovraApi/FileModel/Path.h"

namespace tovra {

namespace Internal {

std::optional<std::string> pathTextAt(ostrel::LuaVirtualMachine& vm, std::int32_t index) {
    // The type is tested first, so a Lua number gives nothing instead of being taken as text.
    if (vm.getType(index) != ostrel::LuaType::String)
        return std::nullopt;
    if (const auto bytes = vm.getData(index))
        return bytes->toString();
    return std::nullopt;
}

ostrel::LuaArgMapping pathTextMapping() {
    return ostrel::LuaArgMapping(
        [](ostrel::LuaVirtualMachine& vm, std::int32_t index) -> std::optional<ostrel::AnyLuaValue> {
            if (auto text = pathTextAt(vm, index))
                return ostrel::AnyLuaValue(std::move(*text));
            return std::nullopt;
        });
}

} // namespace Internal

ostrel::LuaMembers Path::luaMembers() const {
    // Built on the first call and kept for the process; later calls reuse the same table.
    static const ostrel::LuaMembers members = [] {
        ostrel::LuaMembersBuilder<Path> builder;
        builder.addProperty("rawValue", &Path::rawValue);
        builder.addProperty("name", &Path::name);
        builder.addProperty("parent", &Path::parent);
        builder.addProperty("isRoot", &Path::isRoot);
        builder.addProperty("extension", &Path::pathExtension);
        builder.addProperty("simpleExtension", &Path::simplePathExtension);
        builder.addProperty("components", &Path::components);
        builder.addProperty("nonRootComponents", &Path::nonRootComponents);
        // The custom mapping keeps file name bytes that are not valid UTF-8, and resolve() treats
        // "~" as an ordinary name.
        builder.addFunction("resolve", false, ostrel::LuaArgMappings({Internal::pathTextMapping()}),
                            [](const Path& self, std::string text) { return self.resolve(text); });
        builder.addFunction("hasPrefix", false, std::nullopt,
                            [](const Path& self, Path other) { return self.hasPrefix(other); });
        builder.addFunction("relativeString", false, std::nullopt,
                            [](const Path& self, Path parent) { return self.relativeString(parent); });
        // Raw, because it must read both operands itself: one that is not a Path has to give
        // false.
        builder.addRawFunction("__eq", false, [](const Path&, ostrel::LuaVirtualMachine& vm) {
            return Internal::pushUserValueEquality<Path>(vm);
        });
        builder.addFunction("__tostring", false, std::nullopt,
                            [](const Path& self) { return self.rawValue(); });
        return builder.build();
    }();
    return members;
}

} // namespace tovra
