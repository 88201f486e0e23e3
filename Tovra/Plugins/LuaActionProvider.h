#pragma once

#include "TovraApi/UI/ActionProvider.h"

#include <memory>
#include <vector>

namespace tovra {

// The actions of one Lua plug-in, offered to the action repository.
class LuaActionProvider final : public ActionProvider {
public:
    explicit LuaActionProvider(std::vector<std::shared_ptr<Action>> actions)
        : m_actions(std::move(actions)) {}
    std::vector<std::shared_ptr<Action>> actions() const override { return m_actions; }

private:
    std::vector<std::shared_ptr<Action>> m_actions;
};

} // namespace tovra
