#pragma once

#include "TovraApi/UI/OpenWithHandler.h"

#include <cstdint>
#include <memory>
#include <string>

namespace tovra {

class LuaPlugin;

// An "Open With" entry a Lua plug-in's contributor answered: apply runs its stored function in a
// coroutine with the files and the weak context, and may suspend. Holds its plug-in weakly.
class LuaOpenWithHandler final : public OpenWithHandler {
public:
    LuaOpenWithHandler(std::string name, OpenWithHandlerPriority priority, std::int64_t apply,
                       std::weak_ptr<LuaPlugin> plugin)
        : m_name(std::move(name)), m_priority(priority), m_apply(apply), m_plugin(std::move(plugin)) {}

    std::string name() const override { return m_name; }
    OpenWithHandlerPriority priority() const override { return m_priority; }
    void apply(const std::vector<FileInfo>& infos, const WeakActionContext& context) override;

private:
    std::string m_name;
    OpenWithHandlerPriority m_priority;
    std::int64_t m_apply;
    std::weak_ptr<LuaPlugin> m_plugin;
};

} // namespace tovra
