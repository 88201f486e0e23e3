#pragma once

#include "Nodra/Nodra.h"
#include "TovraApi/Configuration/IConfigurationKey.h"

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <variant>

namespace tovra {

// A typed configuration key: where it lies, how the Nodra value found there becomes a T and back, and
// what to use when the configuration holds nothing usable. A value type; copies share their default.
template <class T> class ConfigurationKey final : public IConfigurationKey {
public:
    using Serialize = std::function<nodra::ValuePtr(const T&)>;
    // Nothing means the value found is not usable for this key.
    using Deserialize = std::function<std::optional<T>(const nodra::NodraValue&)>;

    // A fixed value, or another key of the same type whose value (with its own default chain) is used.
    class DefaultValue {
    public:
        DefaultValue(T value) : m_value(std::make_shared<const T>(std::move(value))) {}
        DefaultValue(const ConfigurationKey& key) : m_value(std::make_shared<const ConfigurationKey>(key)) {}
        static DefaultValue value(T value) { return DefaultValue(std::move(value)); }
        static DefaultValue key(const ConfigurationKey& key) { return DefaultValue(key); }

        // The fixed value, or null when the default is a key.
        const T* fixedValue() const {
            const auto* value = std::get_if<std::shared_ptr<const T>>(&m_value);
            return value ? value->get() : nullptr;
        }
        // The key, or null when the default is a fixed value.
        const ConfigurationKey* defaultKey() const {
            const auto* key = std::get_if<std::shared_ptr<const ConfigurationKey>>(&m_value);
            return key ? key->get() : nullptr;
        }

    private:
        std::variant<std::shared_ptr<const T>, std::shared_ptr<const ConfigurationKey>> m_value;
    };

    ConfigurationKey(ConfigurationPath path, DefaultValue defaultValue, std::optional<KeyDoc> doc,
                     Serialize serialize, Deserialize deserialize)
        : m_path(std::move(path)), m_defaultValue(std::move(defaultValue)), m_doc(std::move(doc)),
          m_serialize(std::move(serialize)), m_deserialize(std::move(deserialize)) {}

    const ConfigurationPath& path() const override { return m_path; }
    const DefaultValue& defaultValue() const { return m_defaultValue; }
    const std::optional<KeyDoc>& doc() const override { return m_doc; }
    nodra::ValuePtr serialize(const T& value) const { return m_serialize(value); }
    std::optional<T> deserialize(const nodra::NodraValue& value) const { return m_deserialize(value); }
    const Serialize& serializer() const { return m_serialize; }
    const Deserialize& deserializer() const { return m_deserialize; }

    AnyConfigurationKey erased() const { return std::make_shared<const ConfigurationKey>(*this); }

    // Follows the default chain with read answering each key's configured value: the first key that
    // has a usable value gives it, else the fixed value that ends the chain. Chains must not loop.
    template <class Read> T resolve(Read&& read) const {
        const ConfigurationKey* key = this;
        while (true) {
            if (std::optional<T> value = read(*key))
                return std::move(*value);
            if (const T* fixed = key->m_defaultValue.fixedValue())
                return *fixed;
            key = key->m_defaultValue.defaultKey();
        }
    }

private:
    ConfigurationPath m_path;
    DefaultValue m_defaultValue;
    std::optional<KeyDoc> m_doc;
    Serialize m_serialize;
    Deserialize m_deserialize;
};

} // namespace tovra
