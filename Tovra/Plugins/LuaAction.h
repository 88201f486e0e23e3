#pragma once

#include "Tovra/Plugins/LuaActionInfo.h"
#include "TovraApi/UI/Action.h"

#include <memory>
#include <string>

namespace tovra {

class LuaPlugin;

// An action a Lua plug-in declared: isApplicable and apply call its stored functions in coroutines.
// Failures are logged as "[Action <plug-in>.<id>] '<function>()' failed: <text>" and give false or
// nothing; apply may suspend and finish later (what fails then is logged the same way). Holds its plug-in
// weakly: once it is gone the action is not applicable and does nothing.
class LuaAction final : public Action {
public:
    // info.id is the declared identifier; the action's is the plug-in's identifier, "." and that.
    LuaAction(const std::string& pluginId, const LuaActionInfo& info, std::weak_ptr<LuaPlugin> plugin);

    std::string id() const override { return m_id; }
    std::string name() const override { return m_name; }
    std::string shortName() const override { return m_shortName; }
    std::string menuName() const override { return m_menuName; }
    bool isApplicable(const ActionContext& context) const override;
    void apply(const ActionContext& context) const override;

private:
    std::string failurePrefix(const LuaPlugin& plugin, const char* function) const;
    void logFailure(const LuaPlugin& plugin, const char* function, const std::string& text) const;

    std::string m_id;
    std::string m_name;
    std::string m_menuName;
    std::string m_shortName;
    std::int64_t m_isApplicableId;
    std::int64_t m_applyId;
    std::weak_ptr<LuaPlugin> m_plugin;
};

} // namespace tovra
