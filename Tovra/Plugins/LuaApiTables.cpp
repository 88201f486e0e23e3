/*
 * Builds the tovra and tovrax tables a plug-in script sees and the host functions behind them.
 * createLuaApiTables must come first, because exposeContextToLua and registerLuaApi fetch the
 * global tovra and add fields to it. A declaration function checks its arguments, reads the
 * fields, stores Lua functions in the FunctionStorage and leaves the result in the shared
 * LuaPluginBuilder, while bad arguments raise a Lua error in the script. The helpers that read a
 * field leave the stack as they found it, so the declaration's table stays at the top from one
 * field to the next. The remaining functions extend package.path and package.cpath, parse paths
 * and start the debugger.
 */
#include "Tovra/Plugins/LuaApiTables.h"

#include "Ostrel/values/LuaValues.h"
#include "Tovra/Plugins/DebuggerSocket.h"
#include "Tovra/Plugins/FunctionStorage.h"
#include "Tovra/Plugins/LuaPluginBuilder.h"
#include "Tovra/Plugins/LuaTableFunction.h"
#include "Tovra/Plugins/Tovrax.h"
#include "TovraApi/Configuration/NodraFile.h"
#include "TovraApi/Core/LuaArgumentChecks.h"
#include "TovraApi/FileModel/FileSystem.h"
#include "TovraApi/FileModel/Path.h"
#include "TovraApi/Plugins/GlobalContext.h"
#include "Vimbra/LuaVirtualMachineFactory.h"
#include "Vimbra/ScriptTimeLimit.h"

#include <QString>
#include <QUrl>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tovra {

using ostrel::AnyLuaValue;
using ostrel::LuaType;
using ostrel::LuaVirtualMachine;

namespace {

constexpr std::int32_t kDefaultDebuggerPort = 8172;

// Marked noreturn so that callers can treat the code after a failed check as reached only with
// good values.
[[noreturn]] void raiseText(LuaVirtualMachine& vm, const std::string& text) {
    vm.raiseError(AnyLuaValue(text));
}

// The checks every declaration function makes: exactly one argument, a table.
void checkBlock(LuaVirtualMachine& vm) {
    // With exactly one argument, slot 1 and slot -1 are the same, so the readers that follow can
    // address the table as the stack top.
    vm.checkArgumentCount(false, 1);
    if (vm.getType(-1) != LuaType::Table)
        LuaArgumentChecks::unexpectedArgumentValueTypes(vm, 1, "block", {"table"});
}

// The text of field name of the table at the stack top, the declaration's argument: a string, else the
// argument's error ("bad argument #1 to 'plugin' (field 'id': string expected, got nil)").
std::string requireString(LuaVirtualMachine& vm, std::string_view name) {
    vm.fetchField(-1, name);
    if (vm.getType(-1) != LuaType::String) {
        // The type's name is taken before the pop, while the value is still there; after it, -1 is
        // the table that the error names.
        const std::string found = vm.typeNameAt(-1);
        vm.pop();
        vm.badArgument(-1, "field '" + std::string(name) + "': string expected, got " + found);
    }
    auto text = vm.getString(-1).value_or("");
    vm.pop();
    return text;
}

// A value of another type, a number included, counts as absent and raises nothing. An empty string
// is present, so the defaults that callers apply with value_or don't replace it.
std::optional<std::string> optionalString(LuaVirtualMachine& vm, std::string_view name) {
    vm.fetchField(-1, name);
    std::optional<std::string> text;
    if (vm.getType(-1) == LuaType::String)
        text = vm.getString(-1);
    vm.pop();
    return text;
}

// The builder is written only at the end, so a declaration that raises leaves its earlier plug-in
// info untouched, and a second successful call replaces the first.
std::int32_t declarePlugin(LuaVirtualMachine& vm, LuaPluginBuilder& builder) {
    checkBlock(vm);
    PluginInfo info;
    info.id = requireString(vm, "id");
    info.name = requireString(vm, "name");
    const auto apiVersion = requireString(vm, "apiVersion");
    const auto target = parseApiVersion(apiVersion);
    // requireString accepts an empty string, so emptiness is refused here, together with an API
    // version that doesn't parse.
    if (info.id.empty() || info.name.empty() || apiVersion.empty() || !target)
        raiseText(vm, "Invalid 'plugin()' declaration");
    info.targetApiVersion = *target;
    const auto minimum = optionalString(vm, "minApiVersion");
    // A minimum that is missing or doesn't parse falls back to the target version rather than
    // failing the declaration.
    const auto parsedMinimum = minimum ? parseApiVersion(*minimum) : std::nullopt;
    info.minApiVersion = parsedMinimum.value_or(*target);
    info.author = optionalString(vm, "author");
    info.email = optionalString(vm, "email");
    info.url = optionalString(vm, "url");
    builder.plugin = std::move(info);
    return 0;
}

std::int32_t declareAction(LuaVirtualMachine& vm, LuaPluginBuilder& builder, FunctionStorage& storage) {
    checkBlock(vm);
    const DslFunctionContext functions{vm, storage};
    LuaActionInfo info;
    info.id = requireString(vm, "id");
    info.name = requireString(vm, "name");
    // Stores the function at once, before the check for empty texts, so a declaration refused by
    // that check has still taken an identifier.
    info.apply = functions.requireFunction("apply");
    if (info.id.empty() || info.name.empty())
        raiseText(vm, "Invalid 'action()' declaration");
    info.isApplicable = functions.optionalFunction("isApplicable");
    // Both labels fall back to the name: an action named "Copy path" with only a menuName "Copy"
    // shows "Copy" in the menu and keeps "Copy path" as its short name.
    info.shortName = optionalString(vm, "shortName").value_or(info.name);
    info.menuName = optionalString(vm, "menuName").value_or(info.name);
    builder.actions.push_back(std::move(info));
    return 0;
}

// The first of the fields that holds a Lua function, read in order; later ones are not read. `found` takes
// that field's name.
std::int64_t firstFunctionOf(const DslFunctionContext& functions,
                             std::initializer_list<std::string_view> fields, std::string& found) {
    // Stopping at the first match also keeps the other function out of the storage. When no field
    // matches, found keeps the value it came with.
    for (const auto field : fields) {
        if (const auto id = functions.optionalFunction(field); id != kNoFunction) {
            found = field;
            return id;
        }
    }
    return kNoFunction;
}

std::int32_t declareListModelHandler(LuaVirtualMachine& vm, LuaPluginBuilder& builder,
                                     FunctionStorage& storage) {
    checkBlock(vm);
    const DslFunctionContext functions{vm, storage};
    LuaListModelHandlerInfo info;
    info.locationChanged = functions.optionalFunction("locationChanged");
    // The order of the names decides: a block with both modelReloaded and modelRefreshed gets
    // modelReloaded, and the name found is kept beside the identifier.
    info.modelRefreshed =
        firstFunctionOf(functions, {"modelReloaded", "modelRefreshed"}, info.modelRefreshedName);
    info.stateUpdated = firstFunctionOf(functions, {"modelUpdated", "stateUpdated"}, info.stateUpdatedName);
    // A block without any of these functions is accepted but adds no handler, so a misspelt field
    // name raises no error.
    if (info.locationChanged != kNoFunction || info.modelRefreshed != kNoFunction ||
        info.stateUpdated != kNoFunction)
        builder.listModelHandlers.push_back(info);
    return 0;
}

std::int32_t declareContextMenuItemProvider(LuaVirtualMachine& vm, LuaPluginBuilder& builder,
                                            FunctionStorage& storage) {
    checkBlock(vm);
    const DslFunctionContext functions{vm, storage};
    LuaContextMenuItemProviderInfo info;
    info.forFolder = functions.optionalFunction("forFolder");
    info.forFiles = functions.optionalFunction("forFiles");
    // One of the two functions is enough; the other identifier stays kNoFunction, which users of
    // the entry must check before a call.
    if (info.forFolder != kNoFunction || info.forFiles != kNoFunction)
        builder.contextMenuItemProviders.push_back(info);
    return 0;
}

std::int32_t declareOpenWithContributor(LuaVirtualMachine& vm, LuaPluginBuilder& builder,
                                        FunctionStorage& storage) {
    vm.checkArgumentCount(false, 1);
    // The argument is the function itself, not a block. As the sole argument it is also the stack
    // top, where store() expects it and from where it pops it.
    if (vm.getType(1) != LuaType::LuaFunction)
        vm.unexpectedType(1, LuaType::LuaFunction);
    builder.openWithHandlerContributors.push_back({storage.store(vm)});
    return 0;
}

// The string elements of the list in field name of the table at the stack top; none for a value without
// a length.
std::optional<std::vector<std::string>> stringListField(LuaVirtualMachine& vm, std::string_view name) {
    vm.fetchField(-1, name);
    std::optional<std::vector<std::string>> list;
    // Only a table is converted. For any other value the list stays absent, which is different
    // from an empty list.
    if (vm.getType(-1) == LuaType::Table)
        list = ostrel::LuaValueTraits<std::vector<std::string>>::get(vm, -1);
    vm.pop();
    return list;
}

// configurationKey(word, …, block): the key path's words, then the table documenting the key.
std::int32_t declareConfigurationKey(LuaVirtualMachine& vm, LuaPluginBuilder& builder) {
    const std::int32_t count = vm.getArgumentCount(false);
    // At least one word and the block are needed. For configurationKey("a", "b", {...}) the count
    // is 3: slots 1 and 2 form the path and slot 3 is the block.
    if (count < 2)
        raiseText(vm, "Unexpected argument count: 2 or more expected, got " + std::to_string(count));
    std::vector<std::string> path;
    for (std::int32_t index = 1; index < count; ++index) {
        if (vm.getType(index) != LuaType::String)
            LuaArgumentChecks::unexpectedArgumentValueTypes(vm, index, "path", {"string"});
        path.push_back(vm.getString(index).value_or(""));
    }
    // The block is the last argument and so the stack top, which is what the field readers below
    // rely on.
    if (vm.getType(count) != LuaType::Table)
        LuaArgumentChecks::unexpectedArgumentValueTypes(vm, count, "block", {"table"});
    const auto description = optionalString(vm, "description");
    // A key without a description is not documented at all: the other fields aren't read and no
    // error is raised.
    if (!description)
        return 0;
    const auto examples = stringListField(vm, "examples");
    std::optional<std::string> url;
    if (const auto text = optionalString(vm, "documentationPageUrl")) {
        const QUrl parsed(QString::fromStdString(*text), QUrl::StrictMode);
        // A text such as "docs/page" can be a valid relative URL but has no scheme, so it is
        // dropped; the key is still documented, without a link.
        if (parsed.isValid() && !parsed.scheme().isEmpty())
            url = *text;
    }
    std::optional<KeyDoc::Deprecation> deprecation;
    if (auto message = optionalString(vm, "deprecation"))
        deprecation = KeyDoc::Deprecation(std::move(*message));
    KeyDoc::TypeConstraints types;
    // The words are combined, so a key listed with two types allows both; without the field, types
    // keeps its default value.
    for (const auto& word : stringListField(vm, "typeConstraints").value_or(std::vector<std::string>{}))
        types = types | KeyDoc::TypeConstraints::parse(word);
    // Declaring the same path again replaces the earlier documentation.
    builder.configurationKeyDocs.insert_or_assign(
        std::move(path), KeyDoc(*description, types, examples, std::move(url), std::move(deprecation)));
    return 0;
}

std::int32_t useRocks(LuaVirtualMachine& vm, const LuaPluginBuilder& builder) {
    // The packages are looked up beside the plug-in's files, so a plug-in without a directory has
    // no place for them.
    if (!builder.pluginDirectoryPath)
        raiseText(vm, "'useRocks()' is not available for single-file plugins");
    const std::int32_t count = vm.getArgumentCount(false);
    std::string name = "rocks";
    if (count == 1) {
        // A single argument that is not a string is ignored and the default name stays. For a
        // plug-in in /p, useRocks() gives /p/rocks and useRocks("deps") gives /p/deps.
        if (vm.getType(1) == LuaType::String)
            name = vm.getString(1).value_or(name);
    } else if (count != 0) {
        vm.unexpectedArgumentCount(count, std::vector<std::int32_t>{0, 1});
    }
    installRocksPaths(vm, builder.pluginDirectoryPath->resolve(name).rawValue());
    return 0;
}

std::int32_t parsePath(LuaVirtualMachine& vm) {
    vm.checkArgumentCount(false, 1);
    if (vm.getType(-1) != LuaType::String)
        vm.unexpectedType(-1, LuaType::String);
    const auto path = Path::parse(vm.getString(-1).value_or(""));
    // Text that is no path gives nil rather than an error, so a script can test the result.
    if (path)
        vm.push(*path);
    else
        vm.pushNil();
    return 1;
}

// The debugger module is read from the application's resources and run by the host itself: the plug-in's
// package tables, require and searchers play no part, and its package.path is left as it was.
std::int32_t mobdebug(LuaVirtualMachine& vm, const std::string& moduleFile) {
    const std::int32_t count = vm.getArgumentCount(false);
    std::int64_t port = kDefaultDebuggerPort;
    if (count == 1) {
        if (vm.getType(-1) != LuaType::Int)
            vm.unexpectedType(-1, LuaType::Int);
        port = vm.getInt(-1).value_or(port);
    } else if (count != 0) {
        vm.unexpectedArgumentCount(count, std::vector<std::int32_t>{0, 1});
    }
    const auto socket = DebuggerSocket::loadModule(vm, moduleFile);
    // Declared after the socket, so it is destroyed first and its reference stays valid. It must
    // cover the call to start, since that is when the module connects.
    const DebuggerSocket::Opening opening(*socket);
    // The module is at the stack top here. It stays below the function and its two arguments, and
    // the call replaces those three with one result.
    vm.fetchFieldRaw(-1, "start", true);
    vm.pushString("localhost");
    vm.pushInt(port);
    vm.call(2, 1);
    // The module's line hook is set with the host's debug.sethook, which no script ever holds: a plug-in's
    // own refuses hook functions.
    if (vm.getType(-1) == LuaType::LuaFunction) {
        // Stack from here: module, hook, sethook, then a copy of the hook and "l", which asks for
        // a call on each new line. The call takes the last three and leaves module and hook.
        vimbra::pushHostSethook(vm);
        vm.pushValue(-2);
        vm.pushString("l");
        vm.call(2, 0);
    }
    // Removes the module and the result of start, whether or not that result was a function.
    vm.popSlots(2);
    return 0;
}

// The debugger module's file among the application's resources.
std::string mobdebugModuleFile() {
    const std::string file = "Rocks/mobdebug/share/lua/5.4/mobdebug.lua";
    const auto resources = NodraFile::resourceFolder();
    // Without a resource folder the relative path is used as it is, and so depends on the working
    // directory.
    return resources ? resources->resolve(file).rawValue() : file;
}

// Prepends text to package.<name>, which must be a string.
void prependPackageField(LuaVirtualMachine& vm, std::string_view name, const std::string& text) {
    // The package table must be at the stack top and is left there. The new text goes in front, so
    // its places are searched before the old ones; it must end with ";" to stay apart from them.
    vm.fetchField(-1, name);
    if (vm.getType(-1) != LuaType::String)
        raiseText(vm, "'package." + std::string(name) + "' must be a string");
    const auto old = vm.getString(-1).value_or("");
    vm.pop();
    vm.pushString(text + old);
    vm.setField(-2, name);
}

} // namespace

void createLuaApiTables(LuaVirtualMachine& vm) {
    vimbra::yieldOnlyToScripts(vm);
    vm.newTable();
    // setGlobal takes one reference off the stack; the copy stays, so the table can still be
    // filled after it became global.
    vm.dup();
    vm.setGlobal("tovra");
    vm.newTable();
    // The inner table is made last and attached first: fn goes into impl, then impl into tovra.
    // This is the tovra.impl.fn that FunctionStorage looks up, so without it no declaration could
    // store a function.
    vm.newTable();
    vm.setField(-2, "fn");
    vm.setField(-2, "impl");
    vm.pop();
    vm.newTable();
    vm.dup();
    vm.setGlobal("tovrax");
    vm.newTable();
    vm.setField(-2, "clipboard");
    vm.pop();
}

// Call it before the script runs tovra.expose(): that copies the fields as they are at that
// moment, so a context set later would be missing from the globals.
void exposeContextToLua(LuaVirtualMachine& vm, std::shared_ptr<GlobalContext> context,
                        std::shared_ptr<FileSystem> localFileSystem) {
    vm.fetchGlobal("tovra");
    vm.pushUserValue(std::move(context));
    vm.setField(-2, "globalContext");
    vm.pushUserValue(std::move(localFileSystem));
    vm.setField(-2, "localFileSystem");
    vm.pop();
}

void registerLuaApi(LuaVirtualMachine& vm, std::shared_ptr<FunctionStorage> functionStorage,
                    std::shared_ptr<LuaPluginBuilder> builder, std::shared_ptr<std::int32_t> modalDepth) {
    vm.fetchGlobal("tovra");
    // The functions capture shared pointers by value, so the builder and the storage stay alive as
    // long as a function that uses them, even after the caller has let go of its own.
    setFunction(vm, "useRocks", [builder](LuaVirtualMachine& state) { return useRocks(state, *builder); });
    setFunction(vm, "expose", [](LuaVirtualMachine& state) { return exposeGlobals(state); });
    setFunction(vm, "plugin", [builder](LuaVirtualMachine& state) { return declarePlugin(state, *builder); });
    setFunction(vm, "action", [builder, functionStorage](LuaVirtualMachine& state) {
        return declareAction(state, *builder, *functionStorage);
    });
    setFunction(vm, "listModelHandler", [builder, functionStorage](LuaVirtualMachine& state) {
        return declareListModelHandler(state, *builder, *functionStorage);
    });
    setFunction(vm, "contextMenuItemProvider", [builder, functionStorage](LuaVirtualMachine& state) {
        return declareContextMenuItemProvider(state, *builder, *functionStorage);
    });
    setFunction(vm, "openWithContributor", [builder, functionStorage](LuaVirtualMachine& state) {
        return declareOpenWithContributor(state, *builder, *functionStorage);
    });
    setFunction(vm, "configurationKey",
                [builder](LuaVirtualMachine& state) { return declareConfigurationKey(state, *builder); });
    setFunction(vm, "parsePath", [](LuaVirtualMachine& state) { return parsePath(state); });
    // The module's path is worked out on each call, not at registration.
    setFunction(vm, "mobdebug",
                [](LuaVirtualMachine& state) { return mobdebug(state, mobdebugModuleFile()); });
    vm.pop();
    registerTovrax(vm, std::move(modalDepth));
}

// Copies the values, not links to them: a script that later assigns to the global action leaves
// tovra.action as it was. parsePath isn't in the list and stays reachable only as tovra.parsePath.
std::int32_t exposeGlobals(LuaVirtualMachine& vm) {
    vm.checkArgumentCount(false, 0);
    vm.fetchGlobal("tovra");
    for (const char* name :
         {"useRocks", "plugin", "action", "listModelHandler", "contextMenuItemProvider",
          "openWithContributor", "configurationKey", "mobdebug", "globalContext", "localFileSystem"}) {
        vm.fetchField(-1, name);
        vm.setGlobal(name);
    }
    vm.pop();
    return 0;
}

void installRocksPaths(LuaVirtualMachine& vm, std::string_view prefix) {
    const auto version = vm.getVersion();
    // The version comes from the running state, so the directories match the Lua that loads from
    // them, for example "5.4" for major 5 and minor 4.
    const std::string v = std::to_string(version.major) + "." + std::to_string(version.minor);
    const std::string p(prefix);
    vm.fetchGlobal("package");
    if (vm.getType(-1) != LuaType::Table) {
        vm.pop();
        raiseText(vm, "'package' global not found");
    }
    // With prefix /p/rocks and Lua 5.4, package.path gains
    // "/p/rocks/share/lua/5.4/?.lua;/p/rocks/share/lua/5.4/?/init.lua;" at its front. Lua puts the
    // module's name in place of "?", so require("a.b") tries a/b.lua and then a/b/init.lua there.
    prependPackageField(vm, "path",
                        p + "/share/lua/" + v + "/?.lua;" + p + "/share/lua/" + v + "/?/init.lua;");
    // Compiled modules have a search path of their own, here "/p/rocks/lib/lua/5.4/?.so;" for the
    // same prefix.
    prependPackageField(vm, "cpath", p + "/lib/lua/" + v + "/?.so;");
    vm.pop();
}

} // namespace tovra
