#pragma once

#include "Ostrel/members/Member.h"
#include "Ostrel/members/MemberInvocation.h"

#include <functional>
#include <optional>
#include <string>
#include <utility>

namespace ostrel {

// A property that scripts read and assign. An assigned value is converted as argument 1 of 1 of a call
// (with the first of the mappings, if given), so nil is accepted only when R is optional; a value that does
// not convert raises the argument-type error and the setter is not called.
template <class R> class MutableProperty final : public Property<R>, public MutatingMember {
public:
    MutableProperty(std::string name, std::function<std::optional<R>()> fn, std::function<void(R)> setFn,
                    LuaArgMapper mapper)
        : m_name(std::move(name)), m_fn(std::move(fn)), m_setFn(std::move(setFn)),
          m_mapper(std::move(mapper)) {}

    std::optional<R> fn() const override { return m_fn(); }
    const std::string& name() const override { return m_name; }
    const std::function<void(R)>& setFn() const { return m_setFn; }
    const LuaArgMapper& mapper() const { return m_mapper; }

    void push(LuaVirtualMachine& vm, const std::shared_ptr<LuaUserValue>&) const override {
        const std::optional<R> value = m_fn();
        if (value)
            Internal::pushValue(vm, m_name, *value);
        else
            vm.pushNil();
    }

    void set(LuaVirtualMachine& vm) const override {
        m_setFn(Internal::mapArgument<R>(vm, m_name, 1, 1, m_mapper, vm.getTop()));
    }

private:
    std::string m_name;
    std::function<std::optional<R>()> m_fn;
    std::function<void(R)> m_setFn;
    LuaArgMapper m_mapper;
};

} // namespace ostrel
