/*
 * Finds members by name in a shared, immutable table and runs their producers to bind them to a
 * receiver. Reading, assigning and filling a metatable all go through the producer, so its
 * receiver check comes before the member is used. Shared methods are looked up separately, without
 * running a producer.
 */
#include "Ostrel/members/LuaMembers.h"

#include "Ostrel/members/SharedMethod.h"
#include "Ostrel/values/LuaVirtualMachine.h"

#include <atomic>

namespace ostrel {

namespace {
std::uint64_t nextIdentity() {
    // Atomic, so that tables built on different threads still get distinct numbers, starting from
    // 1.
    static std::atomic<std::uint64_t> counter{0};
    return ++counter;
}
} // namespace

LuaMembers::LuaMembers() {
    // Default-constructed instances share this one table, and so its identity too.
    static const auto empty = std::make_shared<const Tables>(Tables{{}, {}, nextIdentity()});
    m_tables = empty;
}

LuaMembers::LuaMembers(Map members, Methods methods)
    : m_tables(
          std::make_shared<const Tables>(Tables{std::move(members), std::move(methods), nextIdentity()})) {}

const SharedMethod* LuaMembers::method(std::string_view name) const {
    if (m_tables->methods.empty())
        return nullptr;
    const auto it = m_tables->methods.find(name);
    return it == m_tables->methods.end() ? nullptr : it->second.get();
}

const MemberProducer* LuaMembers::find(std::string_view name) const {
    const Map& members = m_tables->members;
    if (members.empty())
        return nullptr;
    const auto it = members.find(name);
    return it == members.end() ? nullptr : &it->second;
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
    // A cross-cast, since MutatingMember does not derive from Member; a null member also gives
    // null here and ends as not assignable.
    const auto* mutating = dynamic_cast<const MutatingMember*>(member.get());
    if (!mutating)
        return false;
    mutating->set(vm);
    return true;
}

void LuaMembers::initMetaTable(const std::shared_ptr<LuaUserValue>& receiver, LuaVirtualMachine& vm) const {
    for (const auto& [name, producer] : m_tables->members) {
        if (!name.starts_with("__") || name == "__index" || name == "__newindex")
            continue;
        const auto member = producer(receiver, vm);
        if (!member)
            return;
        member->push(vm, receiver);
        // The member's value now lies on top, which moves the metatable from -1 to -2.
        vm.setField(-2, name);
    }
}

} // namespace ostrel
