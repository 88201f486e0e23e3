#pragma once

#include "Tovra/State/DefaultsConversion.h"
#include "Tovra/State/UserDefaults.h"

#include <functional>
#include <string>
#include <utility>

namespace tovra {

// What every persisted entry can do whatever its type, so that entries of several types fit in one list.
class UserDefaultProtocol {
public:
    virtual ~UserDefaultProtocol() = default;
    virtual const std::string& key() const = 0;
    // Removes the key from the standard store; the next read answers the default.
    void reset() const { UserDefaults::standard()->remove(key()); }
};

// An entry of the standard user-defaults store holding a T (Boolean, integer, double …). Nothing is
// cached: every read asks the store, every write replaces the stored value.
template <class T> class UserDefault final : public UserDefaultProtocol {
public:
    UserDefault(std::string key, T defaultValue)
        : m_key(std::move(key)), m_defaultValue(std::move(defaultValue)) {}

    const std::string& key() const override { return m_key; }
    const T& defaultValue() const { return m_defaultValue; }

    // The stored value when it converts exactly to T (DefaultsConversion), else the default.
    T value() const {
        if (const auto stored = UserDefaults::standard()->object(m_key)) {
            if (auto converted = DefaultsConversion<T>::from(*stored))
                return std::move(*converted);
        }
        return m_defaultValue;
    }
    void setValue(const T& value) const {
        UserDefaults::standard()->set(m_key, DefaultsConversion<T>::to(value));
    }

private:
    std::string m_key;
    T m_defaultValue;
};

// An entry whose value is stored in another form: Stored is what the store holds (an array of texts, an
// array of dictionaries …), Value the application's type. The deserializer runs only on a stored value
// that converts to Stored, and decides itself what to make of its contents.
template <class Stored, class Value> class MappedUserDefault final : public UserDefaultProtocol {
public:
    using Serializer = std::function<Stored(const Value&)>;
    using Deserializer = std::function<Value(const Stored&)>;

    MappedUserDefault(std::string key, Value defaultValue, Serializer serializer, Deserializer deserializer)
        : m_key(std::move(key)), m_defaultValue(std::move(defaultValue)), m_serializer(std::move(serializer)),
          m_deserializer(std::move(deserializer)) {}

    const std::string& key() const override { return m_key; }
    const Value& defaultValue() const { return m_defaultValue; }

    Value value() const {
        if (const auto stored = UserDefaults::standard()->object(m_key)) {
            if (const auto converted = DefaultsConversion<Stored>::from(*stored))
                return m_deserializer(*converted);
        }
        return m_defaultValue;
    }
    void setValue(const Value& value) const {
        UserDefaults::standard()->set(m_key, DefaultsConversion<Stored>::to(m_serializer(value)));
    }

private:
    std::string m_key;
    Value m_defaultValue;
    Serializer m_serializer;
    Deserializer m_deserializer;
};

} // namespace tovra
