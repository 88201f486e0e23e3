#pragma once

#include "Ostrel/members/Member.h"

#include <functional>
#include <utility>

namespace ostrel {

class LuaVirtualMachine;

// A property whose host code pushes its value itself (exactly one value); it cannot be assigned.
class RawProperty final : public Member {
public:
    explicit RawProperty(std::function<void(LuaVirtualMachine&)> fn) : m_fn(std::move(fn)) {}

    const std::function<void(LuaVirtualMachine&)>& fn() const { return m_fn; }
    void push(LuaVirtualMachine& vm, const std::shared_ptr<LuaUserValue>&) const override { m_fn(vm); }

private:
    std::function<void(LuaVirtualMachine&)> m_fn;
};

} // namespace ostrel
