#include "LuaError.h"

#include "LuaValues.h"

namespace ostrel {

namespace {

// A read-only property whose value was taken from the receiver when the member was produced.
class ErrorField final : public Property<AnyLuaValue> {
public:
    ErrorField(const std::string& name, AnyLuaValue value) : m_name(name), m_value(std::move(value)) {}
    std::optional<AnyLuaValue> fn() const override { return m_value; }
    const std::string& name() const override { return m_name; }
    void push(LuaVirtualMachine& vm, const std::shared_ptr<LuaUserValue>&) const override {
        m_value.push(vm);
    }

private:
    const std::string& m_name;
    AnyLuaValue m_value;
};

template <class Getter> MemberProducer fieldProducer(const std::string& name, Getter getter) {
    return [&name, getter](const std::shared_ptr<LuaUserValue>& receiver,
                           LuaVirtualMachine& vm) -> std::shared_ptr<Member> {
        const auto* error = dynamic_cast<const LuaError*>(receiver.get());
        if (!error) {
            vm.raiseError(AnyLuaValue("Unexpected receiver type: expected LuaError, got " +
                                      (receiver ? receiver->luaDescription() : std::string("nil"))));
        }
        return std::make_shared<ErrorField>(name, AnyLuaValue(getter(*error)));
    };
}

} // namespace

const LuaMembers& LuaError::defaultLuaMembers() {
    static const std::string kind = "kind", code = "code", description = "description";
    static const LuaMembers members = [] {
        LuaMembers::Map map;
        map.emplace(kind, fieldProducer(kind, [](const LuaError& e) { return e.kind(); }));
        map.emplace(code, fieldProducer(code, [](const LuaError& e) { return e.code(); }));
        map.emplace(description,
                    fieldProducer(description, [](const LuaError& e) { return e.description(); }));
        return LuaMembers(std::move(map));
    }();
    return members;
}

LuaMembers LuaError::luaMembers() const {
    return defaultLuaMembers();
}

} // namespace ostrel
