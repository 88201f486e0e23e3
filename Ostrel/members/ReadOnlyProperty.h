#pragma once

#include "Ostrel/members/Member.h"
#include "Ostrel/members/MemberInvocation.h"

#include <functional>
#include <optional>
#include <string>
#include <utility>

namespace ostrel {

// A property that scripts read: fn is the getter with the receiver bound; nothing reads as nil.
template <class R> class ReadOnlyProperty final : public Property<R> {
public:
    ReadOnlyProperty(std::string name, std::function<std::optional<R>()> fn)
        : m_name(std::move(name)), m_fn(std::move(fn)) {}

    std::optional<R> fn() const override { return m_fn(); }
    const std::string& name() const override { return m_name; }

    void push(LuaVirtualMachine& vm, const std::shared_ptr<LuaUserValue>&) const override {
        const std::optional<R> value = m_fn();
        if (value)
            Internal::pushValue(vm, m_name, *value);
        else
            vm.pushNil();
    }

private:
    std::string m_name;
    std::function<std::optional<R>()> m_fn;
};

} // namespace ostrel
