/*
 * Exposes file systems to Lua scripts and carries features across as plain strings. The member
 * table gathers properties, checked functions and raw functions that handle the virtual machine's
 * stack themselves. A script's call to "supports" passes through the feature conversion at the
 * end, whose get() turns a string into a feature or nothing; push() and describe() go the other
 * way through rawValue().
 */
#include "Ostrel/values/LuaValues.h"
#include "TovraApi/FileModel/FileSystem.h"
#include "TovraApi/FileModel/PathLua.h"

#include <string>

namespace tovra {

ostrel::LuaMembers FileSystem::luaMembers() const {
    // The table is built on the first call and kept for the life of the program; the members
    // capture nothing and take the file system as self, so one table serves every instance.
    static const ostrel::LuaMembers members = [] {
        using ostrel::LuaVirtualMachine;
        ostrel::LuaMembersBuilder<FileSystem> builder;
        builder.addProperty("name", [](FileSystem& self) { return self.name(); });
        builder.addProperty("isLocal", [](FileSystem& self) { return self.isLocal(); });
        builder.addProperty("isVirtual", [](FileSystem& self) { return self.isVirtual(); });
        builder.addProperty("parent", [](FileSystem& self) { return self.parent(); });
        // A name that is no feature reads as nothing and gives nil.
        builder.addFunction("supports", false,
                            ostrel::LuaArgMappings({ostrel::LuaArgMapping::from<FileSystemFeature>()}),
                            [](FileSystem& self, std::optional<FileSystemFeature> feature) {
                                return feature ? std::optional<bool>(self.supports(*feature)) : std::nullopt;
                            });
        // Raw because the argument may be of two kinds: a wrapped Path is tried first, then text
        // that has to parse as one. Index 1 holds the file system itself, so the argument is at 2.
        builder.addRawFunction("get", false, [](FileSystem& self, LuaVirtualMachine& vm) {
            vm.checkArgumentCount(true, 1);
            if (const auto path = vm.getWrappedValue<Path>(2)) {
                vm.push(self.get(*path));
                return 1;
            }
            if (const auto text = Internal::pathTextAt(vm, 2)) {
                if (const auto path = Path::parse(*text)) {
                    vm.push(self.get(*path));
                    return 1;
                }
            }
            // Both a value of the wrong kind and text that does not parse as a path end up here.
            vm.raiseError(ostrel::AnyLuaValue(std::string("Path or path string expected")));
        });
        builder.addRawFunction("__eq", false, [](FileSystem&, LuaVirtualMachine& vm) {
            vm.checkArgumentCount(true, 1);
            const auto lhs = vm.getWrappedValue<FileSystem>(1);
            // The test of lhs keeps two operands that are both no file system from comparing
            // equal.
            vm.pushBool(lhs && lhs == vm.getWrappedValue<FileSystem>(2));
            return 1;
        });
        builder.addFunction("__tostring", false, std::nullopt,
                            [](FileSystem& self) { return "FileSystem(" + self.name() + ")"; });
        builder.addFunction("flush", true, std::nullopt, ostrel::fallible,
                            [](FileSystem& self, bool forced) { self.flush(forced); });
        return builder.build();
    }();
    return members;
}

} // namespace tovra

void ostrel::LuaValueTraits<tovra::FileSystemFeature>::push(LuaVirtualMachine& vm,
                                                            tovra::FileSystemFeature feature) {
    vm.pushString(tovra::rawValue(feature));
}

std::optional<tovra::FileSystemFeature>
ostrel::LuaValueTraits<tovra::FileSystemFeature>::get(LuaVirtualMachine& vm, std::int32_t index) {
    // The type is checked first so that a number is not taken for its text, as Lua's own string
    // conversion would allow.
    if (vm.getType(index) != LuaType::String)
        return std::nullopt;
    const auto text = vm.getString(index);
    return text ? tovra::fileSystemFeature(*text) : std::nullopt;
}

std::string ostrel::LuaValueTraits<tovra::FileSystemFeature>::describe(tovra::FileSystemFeature feature,
                                                                       bool debug) {
    const std::string_view text = tovra::rawValue(feature);
    return debug ? quotedText(text) : std::string(text);
}
