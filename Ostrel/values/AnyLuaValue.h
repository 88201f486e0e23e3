#pragma once

#include "Ostrel/values/LuaMarkers.h"
#include "Ostrel/values/LuaResults.h"
#include "Ostrel/values/LuaType.h"
#include "Ostrel/values/LuaUserValue.h"
#include "Ostrel/values/LuaValue.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeinfo>
#include <variant>

namespace ostrel {

class LuaVirtualMachine;

namespace Internal {

// A value of a Lua value type other than those AnyLuaValue holds inline.
class ErasedLuaValue {
public:
    virtual ~ErasedLuaValue() = default;
    virtual LuaType luaType() const = 0;
    virtual void push(LuaVirtualMachine& vm) const = 0;
    virtual std::string typeName() const = 0;
    virtual std::string describe(bool debug) const = 0;
    virtual const std::type_info& type() const = 0;
    virtual const void* address() const = 0;
};

template <class T> class ErasedLuaValueModel final : public ErasedLuaValue {
public:
    explicit ErasedLuaValueModel(T value) : m_value(std::move(value)) {}
    LuaType luaType() const override { return LuaValueTraits<T>::luaType; }
    void push(LuaVirtualMachine& vm) const override { LuaValueTraits<T>::push(vm, m_value); }
    std::string typeName() const override { return LuaValueTraits<T>::typeName(); }
    std::string describe(bool debug) const override { return LuaValueTraits<T>::describe(m_value, debug); }
    const std::type_info& type() const override { return typeid(T); }
    const void* address() const override { return &m_value; }

private:
    T m_value;
};

} // namespace Internal

// A Lua value whose concrete type is erased but which keeps its conformance: what getValue
// gives, what collect gives, what call and raiseError take.
//
// The kinds a slot reads as are held inline (nil, booleans, 64-bit integers, doubles, texts, the markers
// and user values); any other Lua value type is held behind a pointer. as<T>() answers only for exactly
// the held type, except that a user value answers for its own type and every base it derives from.
class AnyLuaValue {
public:
    using UserValuePtr = std::shared_ptr<LuaUserValue>;

    AnyLuaValue() : m_storage(LuaNull{}) {}
    AnyLuaValue(LuaNull) : m_storage(LuaNull{}) {}
    AnyLuaValue(const char* text) : m_storage(std::string(text)) {}
    AnyLuaValue(std::string_view text) : m_storage(std::string(text)) {}

    template <class T>
    requires(!std::same_as<std::remove_cvref_t<T>, AnyLuaValue> &&
             !std::same_as<std::remove_cvref_t<T>, LuaNull> && LuaValueType<std::remove_cvref_t<T>>)
        AnyLuaValue(T&& value)
        : m_storage(makeStorage(std::forward<T>(value))) {}

    // The kind the held type takes in Lua (its static luaType).
    LuaType luaType() const;
    void push(LuaVirtualMachine& vm) const;

    bool isNull() const { return std::holds_alternative<LuaNull>(m_storage); }
    // The held user value, if any.
    const UserValuePtr* userValue() const { return std::get_if<UserValuePtr>(&m_storage); }

    // The held value as a T: exactly T, or for user values T or a base of the object.
    template <class T> std::optional<T> as() const;
    template <class T> bool is() const { return as<T>().has_value(); }

    // Fixed display name of the held value's dynamic type ("Int64", "LuaNull", "Path" …).
    std::string typeName() const;
    // The value's description in messages: 5, 2.5, 2.0, true, abc (debug: "abc"), LuaNull().
    std::string description() const;
    std::string debugDescription() const;

private:
    template <class T>
    static constexpr bool isInline =
        std::same_as<T, bool> || std::same_as<T, std::int64_t> || std::same_as<T, double> ||
        std::same_as<T, std::string> || std::same_as<T, LuaLightUserData> || std::same_as<T, LuaUserData> ||
        std::same_as<T, LuaTable> || std::same_as<T, LuaFunction> || std::same_as<T, LuaCFunction>;

    using Storage = std::variant<LuaNull, bool, std::int64_t, double, std::string, LuaLightUserData,
                                 LuaUserData, LuaTable, LuaFunction, LuaCFunction, UserValuePtr,
                                 std::shared_ptr<const Internal::ErasedLuaValue>>;
    Storage m_storage;

    template <class T> static Storage makeStorage(T&& value) {
        using U = std::remove_cvref_t<T>;
        if constexpr (isInline<U>) {
            return Storage(std::in_place_type<U>, std::forward<T>(value));
        } else if constexpr (isUserValueType<U>) {
            return Storage(std::in_place_type<UserValuePtr>, std::make_shared<U>(std::forward<T>(value)));
        } else if constexpr (IsSharedUserValue<U>::value) {
            if (value)
                return Storage(std::in_place_type<UserValuePtr>, std::forward<T>(value));
            return Storage(std::in_place_type<LuaNull>);
        } else {
            return Storage(std::in_place_type<std::shared_ptr<const Internal::ErasedLuaValue>>,
                           std::make_shared<Internal::ErasedLuaValueModel<U>>(std::forward<T>(value)));
        }
    }
};

template <class T> struct IsOptional : std::false_type {};
template <class T> struct IsOptional<std::optional<T>> : std::true_type { using Element = T; };

template <class T> std::optional<T> AnyLuaValue::as() const {
    if constexpr (std::same_as<T, AnyLuaValue>) {
        return *this;
    } else if constexpr (std::same_as<T, LuaNull>) {
        if (isNull())
            return LuaNull{};
        return std::nullopt;
    } else if constexpr (isInline<T>) {
        if (const auto* p = std::get_if<T>(&m_storage))
            return *p;
        return std::nullopt;
    } else if constexpr (isUserValueType<T>) {
        if (const auto* p = std::get_if<UserValuePtr>(&m_storage)) {
            if (const auto* object = dynamic_cast<const T*>(p->get()))
                return *object;
        }
        return std::nullopt;
    } else if constexpr (IsSharedUserValue<T>::value) {
        if (const auto* p = std::get_if<UserValuePtr>(&m_storage)) {
            if (auto object = std::dynamic_pointer_cast<typename IsSharedUserValue<T>::Element>(*p))
                return object;
        }
        return std::nullopt;
    } else if constexpr (IsOptional<T>::value) {
        // nil is the absent value; anything else must be the element type.
        if (isNull())
            return T{std::nullopt};
        if (auto element = as<typename IsOptional<T>::Element>())
            return T{std::move(*element)};
        return std::nullopt;
    } else {
        if (const auto* p = std::get_if<std::shared_ptr<const Internal::ErasedLuaValue>>(&m_storage)) {
            if ((*p)->type() == typeid(T))
                return *static_cast<const T*>((*p)->address());
        }
        return std::nullopt;
    }
}

// Collected outcomes.
struct CollectedSuccess {
    std::vector<AnyLuaValue> values;
};
struct CollectedError {
    AnyLuaValue value;
    LuaErrorCode code = LuaErrorCode::RuntimeError;
};

} // namespace ostrel
