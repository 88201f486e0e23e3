#pragma once

#include "Ostrel/values/AnyLuaValue.h"
#include "TovraApi/FileModel/File.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ostrel {
class LuaVirtualMachine;
}

namespace tovra {

class PaneContext;

// The arguments of an action as passed (from a key binding, a script or the caller), with the resolution
// of file arguments. Nested maps are held as ActionArgs::Map values, lists as std::vector<AnyLuaValue>.
// The panes are held weakly: a stored context never keeps a closed pane alive.
class ActionArgs {
public:
    using Map = std::map<std::string, ostrel::AnyLuaValue>;

    ActionArgs() = default;
    ActionArgs(Map raw, const std::shared_ptr<PaneContext>& activePane,
               const std::shared_ptr<PaneContext>& inactivePane);

    const Map& raw() const { return m_raw; }
    std::optional<ostrel::AnyLuaValue> operator[](const std::string& key) const;

    bool hasSource() const { return m_raw.contains("src"); }
    bool hasTarget() const { return m_raw.contains("target"); }

    // The value under the key as a file: a path text ("/", "~/" or "file://") on the local file system,
    // or a map with "path" and "fs" ("local", the default: from the local root; "target": from the
    // inactive pane's folder; any other text: from the active pane's folder), read as typed text ("~"
    // is the home folder). Absent when the key is missing or the value does not resolve.
    std::optional<File> getFile(const std::string& key) const;
    // Absent when the key is missing; the resolving elements of a list in their order; an empty list for
    // any other value.
    std::optional<std::vector<File>> getFiles(const std::string& key) const;

    std::optional<File> getSource() const { return getFile("src"); }
    std::optional<std::vector<File>> getSources() const { return getFiles("src"); }
    std::optional<File> getTarget() const { return getFile("target"); }

    const std::weak_ptr<PaneContext>& activePane() const { return m_activePane; }
    const std::weak_ptr<PaneContext>& inactivePane() const { return m_inactivePane; }

    // The limits of reading arguments from Lua: the nesting of tables, and the values read in all (a table
    // that appears several times counts each time).
    static constexpr int maxDepth = 16;
    static constexpr std::int64_t maxValues = 10000;

    // What readMap found.
    struct LuaReading {
        // The arguments; absent when the value is no map (not a table, or a sequence) or was refused.
        std::optional<Map> map;
        // The table contains itself, nests deeper than maxDepth or holds more than maxValues values.
        bool refused = false;
        // Refused because a table contains itself.
        bool cycle = false;
    };
    // A Lua table at the stack slot as a map, nested tables included (sequences become lists). Only raw
    // access: no script code runs and nothing raises. A table met again is read once.
    static LuaReading readMap(ostrel::LuaVirtualMachine& vm, std::int32_t index);

private:
    std::optional<File> resolve(const ostrel::AnyLuaValue& value) const;
    std::optional<File> resolveInPane(const std::weak_ptr<PaneContext>& pane, const std::string& path) const;

    Map m_raw;
    std::weak_ptr<PaneContext> m_activePane;
    std::weak_ptr<PaneContext> m_inactivePane;
};

} // namespace tovra
