#pragma once

#include "Ostrel/members/Member.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

namespace ostrel {

class LuaVirtualMachine;
class LuaUserValue;
class SharedMethod;

// Builds the member for one receiver, or gives null; a producer that rejects the receiver raises its own
// Lua error instead.
using MemberProducer = std::function<std::shared_ptr<Member>(const std::shared_ptr<LuaUserValue>& receiver,
                                                             LuaVirtualMachine& vm)>;

namespace Internal {
struct MemberNameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view name) const noexcept {
        return std::hash<std::string_view>{}(name);
    }
};
} // namespace Internal

// The member table of a type visible from Lua: member name → producer. Built once by the
// member builder and never changed; copies share the map. Names that begin with "__" are metamethods.
class LuaMembers {
public:
    using Map = std::unordered_map<std::string, MemberProducer, Internal::MemberNameHash, std::equal_to<>>;
    // The function members that are shared by every receiver (see SharedMethod.h), by name; each also has
    // its producer in the member map.
    using Methods = std::unordered_map<std::string, std::shared_ptr<const SharedMethod>,
                                       Internal::MemberNameHash, std::equal_to<>>;

    LuaMembers();
    explicit LuaMembers(Map members, Methods methods = {});

    const Map& members() const { return m_tables->members; }
    const Methods& methods() const { return m_tables->methods; }
    // The shared method of that name, or null.
    const SharedMethod* method(std::string_view name) const;
    // Tells tables apart for as long as the process runs (never reused, unlike an address); copies share it.
    std::uint64_t identity() const { return m_tables->identity; }

    bool has(std::string_view name) const;
    // Pushes the member's value for the receiver (one value), or nil for a name the table lacks. A
    // producer that gives null pushes nothing.
    void push(std::string_view name, const std::shared_ptr<LuaUserValue>& receiver,
              LuaVirtualMachine& vm) const;
    // Assigns the value on top of the stack (it stays there) to a writable member; false when the table
    // lacks the name or the member cannot be assigned.
    bool set(std::string_view name, const std::shared_ptr<LuaUserValue>& receiver,
             LuaVirtualMachine& vm) const;
    // Stores the receiver's metamethod members (except "__index" and "__newindex") into the table on top of
    // the stack, in the map's order; stops at the first producer that gives null. The stack ends as it began.
    void initMetaTable(const std::shared_ptr<LuaUserValue>& receiver, LuaVirtualMachine& vm) const;

private:
    struct Tables {
        Map members;
        Methods methods;
        std::uint64_t identity = 0;
    };

    const MemberProducer* find(std::string_view name) const;
    std::shared_ptr<const Tables> m_tables;
};

} // namespace ostrel
