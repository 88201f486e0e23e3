/*
 * Keeps an action's raw arguments, turns them into files on demand, and reads such arguments from
 * a Lua table. A file look-up goes through resolve, which takes a text as a local path and a map
 * as typed text under the local root or a pane's folder. Reading from Lua starts in readMap, where
 * one ArgumentReader descends recursively from the given table. Its count of values, its open
 * tables and its refusal flag are shared by the whole descent, so a refusal at any depth unwinds
 * to readMap, which discards the partial result.
 */
#include "TovraApi/UI/ActionArgs.h"

#include "Ostrel/values/LuaValues.h"
#include "TovraApi/FileModel/FileSystem.h"
#include "TovraApi/FileModel/LocalFileSystem.h"
#include "TovraApi/FileModel/Path.h"
#include "TovraApi/UI/ListModel.h"
#include "TovraApi/UI/MutableListModel.h"
#include "TovraApi/UI/PaneContext.h"

#include <algorithm>
#include <unordered_map>
#include <variant>

namespace tovra {

using ostrel::AnyLuaValue;
using ostrel::LuaType;
using ostrel::LuaVirtualMachine;

ActionArgs::ActionArgs(Map raw, const std::shared_ptr<PaneContext>& activePane,
                       const std::shared_ptr<PaneContext>& inactivePane)
    : m_raw(std::move(raw)), m_activePane(activePane), m_inactivePane(inactivePane) {}

std::optional<AnyLuaValue> ActionArgs::operator[](const std::string& key) const {
    if (const auto it = m_raw.find(key); it != m_raw.end())
        return it->second;
    return std::nullopt;
}

std::optional<File> ActionArgs::getFile(const std::string& key) const {
    const auto it = m_raw.find(key);
    if (it == m_raw.end())
        return std::nullopt;
    return resolve(it->second);
}

std::optional<std::vector<File>> ActionArgs::getFiles(const std::string& key) const {
    const auto it = m_raw.find(key);
    if (it == m_raw.end())
        return std::nullopt;
    // Elements that do not resolve are dropped, so positions need not match the argument: when the
    // second of three fails, the third comes back at index 1.
    std::vector<File> files;
    if (const auto texts = it->second.as<std::vector<std::string>>()) {
        for (const auto& text : *texts) {
            if (auto file = resolve(AnyLuaValue(text)))
                files.push_back(std::move(*file));
        }
    } else if (const auto values = it->second.as<std::vector<AnyLuaValue>>()) {
        for (const auto& value : *values) {
            if (auto file = resolve(value))
                files.push_back(std::move(*file));
        }
    }
    return files;
}

std::optional<File> ActionArgs::resolve(const AnyLuaValue& value) const {
    if (const auto text = value.as<std::string>()) {
        const auto path = Path::parse(*text);
        if (!path)
            return std::nullopt;
        return localFileSystem()->get(*path);
    }
    std::optional<std::string> pathText;
    // A map without "fs", or with one that is not text, stays on the local file system.
    std::string base = "local";
    if (const auto map = value.as<Map>()) {
        if (const auto it = map->find("path"); it != map->end())
            pathText = it->second.as<std::string>();
        if (const auto it = map->find("fs"); it != map->end()) {
            if (auto fs = it->second.as<std::string>())
                base = std::move(*fs);
        }
    } else if (const auto textMap = value.as<std::map<std::string, std::string>>()) {
        if (const auto it = textMap->find("path"); it != textMap->end())
            pathText = it->second;
        if (const auto it = textMap->find("fs"); it != textMap->end())
            base = it->second;
    } else {
        return std::nullopt;
    }
    if (!pathText)
        return std::nullopt;
    if (base == "local")
        return localFileSystem()->root().resolveTypedText(*pathText);
    return resolveInPane(base == "target" ? m_inactivePane : m_activePane, *pathText);
}

std::optional<File> ActionArgs::resolveInPane(const std::weak_ptr<PaneContext>& pane,
                                              const std::string& path) const {
    // The locked pointer keeps the pane alive until the text is resolved. A null pane given to the
    // constructor fails to lock as well, so a pane that never was and a closed one look the same
    // here.
    const auto context = pane.lock();
    if (!context)
        return std::nullopt;
    const auto model = context->model();
    if (!model)
        return std::nullopt;
    const auto folder = model->folder();
    if (!folder)
        return std::nullopt;
    return folder->resolveTypedText(path);
}

namespace {

// Reads Lua values as argument values with raw access only. Every table is read once: the tables being read
// are kept to find a table that contains itself, and those read completely to reuse their value.
class ArgumentReader {
public:
    explicit ArgumentReader(LuaVirtualMachine& vm) : m_vm(vm) {}

    // The value at the slot; absent once the reading has been refused.
    std::optional<AnyLuaValue> read(std::int32_t slot, int depth) {
        if (m_vm.getType(slot) != LuaType::Table)
            return count(1) ? std::optional(m_vm.getValue(slot)) : std::nullopt;
        const void* identity = m_vm.getIdentity(slot);
        // Only tables on the path from the root to here are open, so a table shared by two
        // siblings is no cycle, while one that holds itself meets its own identity one level down.
        if (std::find(m_open.begin(), m_open.end(), identity) != m_open.end()) {
            m_cycle = true;
            return refuse();
        }
        // Reuse costs as much as a full reading: a table of three numbers weighs 4 and adds 4
        // again here. Otherwise tables that each hold the previous one twice would double the
        // result at each level almost uncounted.
        if (const auto done = m_done.find(identity); done != m_done.end())
            return count(done->second.weight) ? std::optional(done->second.value) : std::nullopt;
        // The outermost table has depth 0, so with maxDepth 16 a table at depth 15 is still
        // entered and one at depth 16 is refused.
        if (depth >= ActionArgs::maxDepth)
            return refuse();
        // The table itself counts as a value, so that tables of empty tables are bounded too.
        const std::int64_t before = m_values;
        if (!count(1))
            return std::nullopt;
        m_open.push_back(identity);
        auto value = readTable(slot, depth);
        m_open.pop_back();
        if (!value)
            return std::nullopt;
        m_done.emplace(identity, Done{*value, m_values - before});
        return value;
    }

    bool refused() const { return m_refused; }
    bool cycle() const { return m_cycle; }

private:
    struct Done {
        AnyLuaValue value;
        std::int64_t weight;
    };
    struct Entry {
        std::variant<std::int64_t, std::string> key;
        AnyLuaValue value;
    };

    bool count(std::int64_t values) {
        m_values += values;
        // The limit itself is allowed: the 10000th value passes, the next one refuses the reading.
        if (m_values <= ActionArgs::maxValues)
            return true;
        refuse();
        return false;
    }

    std::nullopt_t refuse() {
        m_refused = true;
        return std::nullopt;
    }

    // A table whose keys are exactly 1 … n (n > 0) is a list; any other table a map with text keys, where
    // integer keys become texts and keys of other kinds are left out.
    std::optional<AnyLuaValue> readTable(std::int32_t table, int depth) {
        // Held back until the traversal ends, because the last key can still decide between list
        // and map.
        std::vector<Entry> entries;
        bool isList = true;
        m_vm.pushNil();
        while (m_vm.next(table) != 0) {
            // The traversal finds the next key from this one, so it must stay unchanged on the
            // stack; an integer key becomes text only later, away from the stack.
            const LuaType keyType = m_vm.getType(-2);
            std::optional<Entry> entry;
            if (keyType == LuaType::String)
                entry = Entry{m_vm.getString(-2).value_or(std::string()), {}};
            else if (keyType == LuaType::Int)
                entry = Entry{m_vm.getInt(-2).value_or(0), {}};
            if (keyType != LuaType::Int)
                isList = false;
            // The value under a key of another kind, such as a boolean, is neither read nor
            // counted, yet that key has already ruled out a list.
            if (entry) {
                auto value = read(m_vm.absoluteIndex(-1), depth + 1);
                if (!value) {
                    // The abandoned traversal leaves both key and value behind; the pop at the end
                    // of the loop takes only the value, since the next step needs the key.
                    m_vm.popSlots(2);
                    return std::nullopt;
                }
                entry->value = std::move(*value);
                entries.push_back(std::move(*entry));
            }
            m_vm.pop();
        }
        const auto size = std::int64_t(entries.size());
        if (isList && size > 0) {
            std::vector<AnyLuaValue> list(entries.size());
            // Keys of a table are distinct, so n integer keys within 1 to n are exactly those
            // numbers. Keys 1 and 3 give size 2, and 3 lies outside, so that table becomes a map
            // with "1" and "3".
            for (auto& entry : entries) {
                const std::int64_t key = std::get<std::int64_t>(entry.key);
                if (key < 1 || key > size) {
                    isList = false;
                    break;
                }
                // Copied, not moved: a later key can still turn the table into a map, which needs
                // the entries whole.
                list[std::size_t(key - 1)] = entry.value;
            }
            if (isList)
                return AnyLuaValue(std::move(list));
        }
        ActionArgs::Map map;
        for (auto& entry : entries) {
            auto key = std::holds_alternative<std::string>(entry.key)
                           ? std::get<std::string>(std::move(entry.key))
                           : std::to_string(std::get<std::int64_t>(entry.key));
            // The integer 1 and the text "1" meet under one key here; the entry traversed later
            // wins.
            map.insert_or_assign(std::move(key), std::move(entry.value));
        }
        return AnyLuaValue(std::move(map));
    }

    LuaVirtualMachine& m_vm;
    std::vector<const void*> m_open;
    std::unordered_map<const void*, Done> m_done;
    std::int64_t m_values = 0;
    bool m_refused = false;
    bool m_cycle = false;
};

} // namespace

ActionArgs::LuaReading ActionArgs::readMap(LuaVirtualMachine& vm, std::int32_t index) {
    const std::int32_t slot = vm.absoluteIndex(index);
    // Not a refusal: the caller can tell a value of the wrong type from a table that went beyond
    // the limits.
    if (vm.getType(slot) != LuaType::Table)
        return {};
    ArgumentReader reader(vm);
    const auto value = reader.read(slot, 0);
    if (reader.refused())
        return {std::nullopt, true, reader.cycle()};
    // A sequence is not a map of arguments.
    return {value ? value->as<Map>() : std::nullopt, false};
}

} // namespace tovra
