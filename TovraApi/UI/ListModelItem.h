#pragma once

#include "Ostrel/values/LuaOptionSet.h"
#include "Ostrel/values/LuaType.h"
#include "Ostrel/values/LuaValue.h"
#include "TovraApi/FileModel/FileInfo.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace tovra {

// One row of a list: the row that leads to the parent folder (its info describes that folder), or a file
// of the loaded folder.
class ListModelItem {
public:
    enum class Kind { up, file };

    static ListModelItem up(FileInfo info) { return ListModelItem(Kind::up, std::move(info)); }
    static ListModelItem file(FileInfo info) { return ListModelItem(Kind::file, std::move(info)); }

    Kind kind() const { return m_kind; }
    bool isUp() const { return m_kind == Kind::up; }
    bool isFile() const { return m_kind == Kind::file; }
    const FileInfo& info() const { return m_info; }

private:
    ListModelItem(Kind kind, FileInfo info) : m_kind(kind), m_info(std::move(info)) {}

    Kind m_kind;
    FileInfo m_info;
};

} // namespace tovra

namespace ostrel {

// A table {kind = "up" | "file", info = FileInfo}; a malformed table reads as no value, without an error.
template <> struct LuaValueTraits<tovra::ListModelItem> {
    static constexpr LuaType luaType = LuaType::Table;
    static void push(LuaVirtualMachine& vm, const tovra::ListModelItem& item);
    static std::optional<tovra::ListModelItem> get(LuaVirtualMachine& vm, std::int32_t index);
    static std::string typeName() { return "ListModelItem"; }
    static std::string describe(const tovra::ListModelItem& item, bool);
};

} // namespace ostrel
