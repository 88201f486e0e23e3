/*
 * Reduces a caught C++ exception to a kind, a code and a description that it copies into strings
 * of its own, so the record outlives the exception; the exception_ptr form rethrows to learn the
 * type and passes standard exceptions on to the reference form.
 */
#include "Vimbra/LuaErrorImpl.h"

#include <cstdlib>
#include <cxxabi.h>
#include <memory>
#include <typeinfo>

namespace vimbra {

namespace {

// The readable name of an exception's dynamic type ("std::runtime_error"); exceptions are not
// Lua-visible host types, so they have no fixed display name of their own.
std::string dynamicTypeName(const std::exception& error) {
    const char* mangled = typeid(error).name();
    int status = 0;
    // The demangler allocates its result with malloc, hence std::free as the deleter.
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                     std::free);
    return status == 0 && demangled ? std::string(demangled.get()) : std::string("std::exception");
}

} // namespace

LuaErrorImpl::LuaErrorImpl(std::string kind, std::int64_t code, std::string description)
    : m_kind(std::move(kind)), m_code(code), m_description(std::move(description)) {}

LuaErrorImpl LuaErrorImpl::from(const std::exception& error) {
    // Tested first, so that a LuaError keeps its own kind and code instead of becoming a type name
    // and 0.
    if (const auto* luaError = dynamic_cast<const ostrel::LuaError*>(&error))
        return LuaErrorImpl(luaError->kind(), luaError->code(), luaError->description());
    return LuaErrorImpl(dynamicTypeName(error), 0, error.what());
}

LuaErrorImpl LuaErrorImpl::from(std::exception_ptr error) {
    try {
        // The pointer must not be null: rethrowing a null exception_ptr is undefined.
        std::rethrow_exception(std::move(error));
    } catch (const std::exception& e) {
        return from(e);
    } catch (...) {
        return LuaErrorImpl("UnknownError", 0, "Unknown error");
    }
}

std::string LuaErrorImpl::luaDescription() const {
    return "LuaErrorImpl(kind: " + m_kind + ", code: " + std::to_string(m_code) +
           ", description: " + m_description + ")";
}

} // namespace vimbra
