#include "TovraApi/UI/ActionArgs.h"

#include "Ostrel/values/LuaValues.h"
#include "TovraApi/FileModel/FileSystem.h"
#include "TovraApi/FileModel/LocalFileSystem.h"
#include "TovraApi/FileModel/Path.h"
#include "TovraApi/UI/ListModel.h"
#include "TovraApi/UI/MutableListModel.h"
#include "TovraApi/UI/PaneContext.h"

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

std::optional<AnyLuaValue> readValue(LuaVirtualMachine& vm, std::int32_t index, int depth);

// A table whose keys are exactly 1 … n (n > 0) is a list; any other table a map with text keys.
AnyLuaValue readTable(LuaVirtualMachine& vm, std::int32_t table, int depth) {
    const auto length = vm.getLength(table);
    bool isList = length && *length > 0;
    std::int64_t keys = 0;
    vm.pushNil();
    while (vm.next(table) != 0) {
        ++keys;
        if (vm.getType(-2) != LuaType::Int)
            isList = false;
        vm.pop();
    }
    if (isList && keys == *length) {
        std::vector<AnyLuaValue> list;
        for (std::int64_t key = 1; key <= *length; ++key) {
            vm.fetchElementRaw(table, key, true);
            auto element = readValue(vm, -1, depth + 1);
            vm.pop();
            list.push_back(element ? std::move(*element) : AnyLuaValue());
        }
        return AnyLuaValue(std::move(list));
    }
    ActionArgs::Map map;
    vm.pushNil();
    while (vm.next(table) != 0) {
        std::optional<std::string> key;
        if (vm.getType(-2) == LuaType::String)
            key = vm.getString(-2);
        else if (const auto number = vm.getInt(-2); number && vm.getType(-2) == LuaType::Int)
            key = std::to_string(*number);
        if (key) {
            if (auto element = readValue(vm, -1, depth + 1))
                map.insert_or_assign(std::move(*key), std::move(*element));
        }
        vm.pop();
    }
    return AnyLuaValue(std::move(map));
}

std::optional<AnyLuaValue> readValue(LuaVirtualMachine& vm, std::int32_t index, int depth) {
    const std::int32_t slot = vm.absoluteIndex(index);
    if (vm.getType(slot) != LuaType::Table)
        return vm.getValue(slot);
    // A table that holds itself would never end; deeper nesting is not an argument anyone writes.
    if (depth >= 16)
        return std::nullopt;
    return readTable(vm, slot, depth);
}

} // namespace

std::optional<ActionArgs::Map> ActionArgs::readMap(LuaVirtualMachine& vm, std::int32_t index) {
    const std::int32_t slot = vm.absoluteIndex(index);
    if (vm.getType(slot) != LuaType::Table)
        return std::nullopt;
    auto value = readTable(vm, slot, 0);
    if (auto map = value.as<Map>())
        return map;
    // A sequence is not a map of arguments.
    return std::nullopt;
}

} // namespace tovra
