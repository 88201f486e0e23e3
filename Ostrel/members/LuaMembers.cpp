#include "Ostrel/members/LuaMembers.h"

#include "Ostrel/values/LuaVirtualMachine.h"

namespace ostrel {

namespace {
const std::shared_ptr<const LuaMembers::Map>& emptyMap() {
    static const auto map = std::make_shared<const LuaMembers::Map>();
    return map;
}
} // namespace

LuaMembers::LuaMembers() : m_members(emptyMap()) {}

LuaMembers::LuaMembers(Map members) : m_members(std::make_shared<const Map>(std::move(members))) {}

const MemberProducer* LuaMembers::find(std::string_view name) const {
    if (m_members->empty())
        return nullptr;
    const auto it = m_members->find(name);
    return it == m_members->end() ? nullptr : &it->second;
}

bool LuaMembers::has(std::string_view name) const {
    return find(name) != nullptr;
}

void LuaMembers::push(std::string_view name, const std::shared_ptr<LuaUserValue>& receiver,
                      LuaVirtualMachine& vm) const {
    const MemberProducer* producer = find(name);
    if (!producer) {
        vm.pushNil();
        return;
    }
    if (const auto member = (*producer)(receiver, vm))
        member->push(vm, receiver);
}

bool LuaMembers::set(std::string_view name, const std::shared_ptr<LuaUserValue>& receiver,
                     LuaVirtualMachine& vm) const {
    const MemberProducer* producer = find(name);
    if (!producer)
        return false;
    const auto member = (*producer)(receiver, vm);
    const auto* mutating = dynamic_cast<const MutatingMember*>(member.get());
    if (!mutating)
        return false;
    mutating->set(vm);
    return true;
}

void LuaMembers::initMetaTable(const std::shared_ptr<LuaUserValue>& receiver, LuaVirtualMachine& vm) const {
    for (const auto& [name, producer] : *m_members) {
        if (!name.starts_with("__") || name == "__index" || name == "__newindex")
            continue;
        const auto member = producer(receiver, vm);
        if (!member)
            return;
        member->push(vm, receiver);
        vm.setField(-2, name);
    }
}

} // namespace ostrel
