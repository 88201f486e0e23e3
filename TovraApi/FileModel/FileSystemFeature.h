#pragma once

#include "Ostrel/values/LuaValue.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tovra {

// Something a file system may or may not offer (FileSystem::supports).
enum class FileSystemFeature {
    writeAccess, // files can be created, changed, renamed and deleted
    dateAdded,   // the date a file was added to its folder is kept
    moveToTrash, // files can be moved to the trash
};

// "writeAccess", "dateAdded", "moveToTrash".
std::string_view rawValue(FileSystemFeature feature);
// The feature whose raw value is exactly text (letter case counts); nothing for any other text.
std::optional<FileSystemFeature> fileSystemFeature(std::string_view text);

} // namespace tovra

// In Lua a feature is its raw value; any other string and any other kind read as no feature.
template <> struct ostrel::LuaValueTraits<tovra::FileSystemFeature> {
    static constexpr LuaType luaType = LuaType::String;
    static void push(LuaVirtualMachine& vm, tovra::FileSystemFeature feature);
    static std::optional<tovra::FileSystemFeature> get(LuaVirtualMachine& vm, std::int32_t index);
    static std::string typeName() { return "FileSystemFeature"; }
    static std::string describe(tovra::FileSystemFeature feature, bool debug);
};
