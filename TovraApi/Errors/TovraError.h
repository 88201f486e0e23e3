#pragma once

#include "Ostrel/values/LuaError.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string>

namespace tovra {

// The one error value of the API: every failure crosses interfaces as a thrown TovraError.
//
// "posix" errors carry the platform's errno value as code; "generic" errors are GenericErrors.
// Scripts see it as an object with "kind", "code" and "description" (the members of every LuaError).
class TovraError : public ostrel::LuaError {
public:
    OSTREL_LUA_TYPE_NAME("TovraError")

    TovraError(std::string kind, std::int64_t code, std::string description);

    const std::string& kind() const override { return m_kind; }
    std::int64_t code() const override { return m_code; }
    const std::string& description() const override { return m_description; }
    std::string luaDescription() const override { return localizedDescription(); }

    void setKind(std::string kind);
    void setCode(std::int64_t code);
    void setDescription(std::string description);

    // "TovraError(<kind>:<code>): <description>"
    std::string localizedDescription() const;
    // The localized description, so that logs of uncaught errors show kind and code.
    const char* what() const noexcept override { return m_what.c_str(); }

    bool operator==(const TovraError& other) const {
        return m_code == other.m_code && m_kind == other.m_kind && m_description == other.m_description;
    }

    // Compares with an error of unknown type: false unless it is a TovraError equal to this one.
    bool equals(const std::exception& error) const;
    bool equals(const std::exception_ptr& error) const;

    // Turns any error into a TovraError: a TovraError stays as it is, a registered translator may
    // classify the rest (std::system_error is translated by its errno value), anything else is
    // GenericErrors::unknown(). Never throws.
    static TovraError from(const std::exception_ptr& error) noexcept;
    static TovraError from(const std::exception& error) noexcept;

    // Gives the TovraError for an error it recognises, or nothing to let the next translator try.
    using Translator = std::function<std::optional<TovraError>(const std::exception& error)>;
    // Translators run in the order of registration; register them at start-up.
    static void addTranslator(Translator translator);

    // Kind "posix" with the errno value as code and the catalogue's message, or "POSIX Error <n>" for a
    // number the catalogue lacks. posix() is for the <errno.h> constants, posixRaw() for any number.
    static TovraError posix(std::int32_t code);
    static TovraError posixRaw(std::int32_t number);
    // posixRaw() of the calling thread's errno.
    static TovraError fromErrno();

private:
    void updateWhat();

    std::string m_kind;
    std::int64_t m_code;
    std::string m_description;
    std::string m_what;
};

// Calls block; gives nothing when it returns, and TovraError::from() of what it threw otherwise.
template <class Block> std::optional<TovraError> attempt(Block&& block) noexcept {
    try {
        std::forward<Block>(block)();
        return std::nullopt;
    } catch (...) {
        return TovraError::from(std::current_exception());
    }
}

} // namespace tovra
