/*
 * Turns calls on the abstract machine into work on the stack of one Lua state, reached through a
 * raw pointer. That stack is what the methods share: a caller pushes a function and its arguments,
 * calls or resumes, then reads the results by index, so the order of calls matters. Nearly all
 * overrides are final; isOpen() and isWaitingOnUser() stay open to derived classes. Code that is
 * handed the abstract machine, such as setLogPrefix(), casts to this class and takes state() from
 * it.
 */
#pragma once

#include "Ostrel/values/LuaValues.h"

// A declaration is enough, since the header only stores and returns pointers to it; includers need
// no Lua headers.
struct lua_State;

namespace vimbra {

// The 48 operations of ostrel::LuaVirtualMachine over the Lua 5.4 C library, in terms of one lua_State.
// The owning machine and the non-owning views derive from it and add nothing but
// their handling of the state's lifetime, so every operation behaves the same whichever carries it.
//
// Every push ensures stack space first (luaL_checkstack). Texts cross by length, zero bytes kept. Reads of
// proxies check that the slot is a live proxy of the right kind and otherwise raise "Invalid proxy object".
class LuaVirtualMachineBase : public ostrel::LuaVirtualMachine {
public:
    // Must do no more than store the pointer: the owning machine attaches its StateData in its own
    // constructor's body, after this has run.
    explicit LuaVirtualMachineBase(lua_State* state) : m_state(state) {}

    lua_State* state() const { return m_state; }

    using ostrel::LuaVirtualMachine::call;
    using ostrel::LuaVirtualMachine::getLength;
    using ostrel::LuaVirtualMachine::getType;

    ostrel::LuaVersion getVersion() final;
    ostrel::LoadResult loadString(std::string_view source, std::string_view chunkName) final;
    ostrel::LoadResult loadFile(std::string_view path) final;
    // Declaring call here would hide the inherited overloads of that name; the using line above
    // keeps them visible, as for getLength and getType.
    std::int32_t call(std::int32_t argCount, std::int32_t resultCount) final;
    ostrel::InvocationResult protectedCall(std::int32_t argCount, std::int32_t resultCount) final;
    std::int32_t absoluteIndex(std::int32_t index) final;
    std::int32_t getTop() final;
    ostrel::LuaType getType(std::int32_t index) final;
    void pushInt(std::int64_t value) final;
    std::optional<std::int64_t> getInt(std::int32_t index) final;
    void pushDouble(double value) final;
    std::optional<double> getDouble(std::int32_t index) final;
    void pushBool(bool value) final;
    std::optional<bool> getBool(std::int32_t index) final;
    void pushString(std::string_view text) final;
    std::optional<std::string> getString(std::int32_t index) final;
    void pushBytes(std::span<const std::uint8_t> bytes, std::size_t count) final;
    std::optional<ostrel::Bytes> getData(std::int32_t index) final;
    void pushUserValue(std::shared_ptr<ostrel::LuaUserValue> value) final;
    std::shared_ptr<ostrel::LuaBox> getUserValue(std::int32_t index) final;
    void pushNil() final;
    std::optional<ostrel::LuaNull> getNull(std::int32_t index) final;
    void* newUserData(std::size_t size) final;
    std::optional<void*> getUserData(std::int32_t index) final;
    void pushLightUserData(void* address) final;
    std::optional<void*> getLightUserData(std::int32_t index) final;
    void pushClosure(ostrel::LuaClosure fn) final;
    void pushThrowingClosure(ostrel::LuaClosure fn) final;
    void createTable(std::int32_t arrayCount, std::int32_t recordCount) final;
    int next(std::int32_t tableIndex) final;
    std::optional<std::int64_t> getLength(std::int32_t index) final;
    void pushValue(std::int32_t index) final;
    ostrel::AnyLuaValue getValue(std::int32_t index) final;
    void copy(std::int32_t fromIndex, std::int32_t toIndex) final;
    void popSlots(std::int32_t count) final;
    void remove(std::int32_t index) final;
    // Takes its value from the stack: the async tests push the gadget, then setGlobal("g") names
    // it.
    void setGlobal(std::string_view name) final;
    void fetchGlobal(std::string_view name) final;
    void setFieldRaw(std::int32_t tableIndex, std::string_view name, bool raw) final;
    void fetchFieldRaw(std::int32_t tableIndex, std::string_view name, bool raw) final;
    void setElementRaw(std::int32_t tableIndex, std::int64_t key, bool raw) final;
    void fetchElementRaw(std::int32_t tableIndex, std::int64_t key, bool raw) final;
    void traceback(std::int32_t level) final;
    // The new thread also stays on this machine's stack, so a caller that wants the stack level
    // unchanged pops it, as start() in the async tests does after the resume.
    std::unique_ptr<ostrel::LuaVirtualMachine> newThread() final;
    std::int32_t yield() final;
    std::int32_t yieldWithContinuation(ostrel::LuaClosure fn) final;
    // argCount leaves out the function: after fetchGlobal("body") on the thread, resume(nullptr,
    // 0) starts body without arguments, and gives ResumeYield if body suspends.
    ostrel::ResumeResult resume(ostrel::LuaVirtualMachine* from, std::int32_t argCount) final;

    bool isUserValue(std::int32_t index) final;
    bool isYieldable() final;
    std::int32_t callThen(std::int32_t argCount, std::int32_t resultCount, ostrel::LuaClosure then) final;
    const void* getIdentity(std::int32_t index) final;
    std::shared_ptr<ostrel::LuaVirtualMachine> retain() final;
    // The owning machine overrides this with its closing flag, set before lua_close, so finalisers
    // run by the close already see false.
    bool isOpen() const override { return true; }
    bool isWaitingOnUser() const override;
    std::string typeNameAt(std::int32_t index, std::string_view expected = {}) final;

protected:
    void raiseErrorValue(const ostrel::AnyLuaValue& value) final;
    void raiseArgumentError(std::int32_t index, std::string_view message) final;

    // Dangles once the owning machine's destructor body has closed the state, so a destructor
    // added to this class must not use it.
    lua_State* m_state;

private:
    bool isValidIndex(std::int32_t index);
};

} // namespace vimbra
