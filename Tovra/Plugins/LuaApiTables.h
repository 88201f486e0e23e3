#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

namespace ostrel {
class LuaVirtualMachine;
}

namespace tovra {

class FileSystem;
class FunctionStorage;
class GlobalContext;
struct LuaPluginBuilder;

// The global tables of a plug-in's state: tovra (declarations, the application's objects, tovra.impl.fn
// of the function storage) and tovrax (system functions, see Tovrax.h). The loader calls the three
// installers in order, right after the state is made, before the script runs.

// Creates tovra with tovra.impl.fn, and tovrax with tovrax.clipboard. Tovra never resumes what a script
// yields, so a yield outside the script's own coroutines raises from now on (vimbra::yieldOnlyToScripts).
void createLuaApiTables(ostrel::LuaVirtualMachine& vm);
// Stores tovra.globalContext and tovra.localFileSystem (nil for a null pointer).
void exposeContextToLua(ostrel::LuaVirtualMachine& vm, std::shared_ptr<GlobalContext> context,
                        std::shared_ptr<FileSystem> localFileSystem);
// Stores the function members of tovra and tovrax; the declaration functions fill the builder and store
// their functions in the storage. modalDepth is shared with the plug-in (see LuaPlugin).
void registerLuaApi(ostrel::LuaVirtualMachine& vm, std::shared_ptr<FunctionStorage> functionStorage,
                    std::shared_ptr<LuaPluginBuilder> builder, std::shared_ptr<std::int32_t> modalDepth);
// The body of tovra.expose(): copies the declaration members and the two objects of tovra into globals.
// Takes no arguments (the argument-count error otherwise). Answers 0 (no results).
std::int32_t exposeGlobals(ostrel::LuaVirtualMachine& vm);
// Prepends the Lua module folders of the rocks tree at prefix to package.path and its native module folder
// to package.cpath. Raises "'package' global not found" when package is no table.
void installRocksPaths(ostrel::LuaVirtualMachine& vm, std::string_view prefix);

} // namespace tovra
