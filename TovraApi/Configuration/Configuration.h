#pragma once

#include "Nodra/Nodra.h"
#include "TovraApi/Configuration/ConfigurationKey.h"
#include "TovraApi/Configuration/ConfigurationKind.h"
#include "TovraApi/Util/Counter.h"

#include <functional>
#include <optional>

namespace tovra {

class Theme;

// The current configuration. Its counter changes on every reload, so values cached against it know
// when they are stale. The application's configuration store implements it.
//
// Reads never fail: a value that is missing, or present but not usable for the key, falls back to the
// next step (for the user's configuration: the default configuration, then the key's default).
class Configuration : public Counter {
public:
    // The values the configuration of kind holds at path, in the order it consults them (the user's
    // configuration reads its own file, then the default one), handed to use until use accepts one.
    virtual void readValues(ConfigurationKind kind, const ConfigurationPath& path,
                            const std::function<bool(const nodra::NodraValue&)>& use) const = 0;
    // Stores value at path in the in-memory configuration of kind.
    virtual void write(ConfigurationKind kind, const ConfigurationPath& path, nodra::ValuePtr value) = 0;
    // Removes the entry at path from the in-memory configuration of kind.
    virtual void remove(ConfigurationKind kind, const ConfigurationPath& path) = 0;
    // The current resolved theme.
    virtual const Theme& theme() const = 0;

    // The first usable value of key in the configuration of kind; nothing when there is none.
    template <class T> std::optional<T> read(ConfigurationKind kind, const ConfigurationKey<T>& key) const {
        std::optional<T> result;
        readValues(kind, key.path(), [&](const nodra::NodraValue& value) {
            result = key.deserialize(value);
            return result.has_value();
        });
        return result;
    }

    // The key's value in kind, else its fixed default, else its default key's value by the same rule.
    template <class T> T get(ConfigurationKind kind, const ConfigurationKey<T>& key) const {
        return key.resolve([&](const ConfigurationKey<T>& step) { return read(kind, step); });
    }
    template <class T> T get(const ConfigurationKey<T>& key) const {
        return get(ConfigurationKind::configuration, key);
    }
    template <class T> T operator[](const ConfigurationKey<T>& key) const { return get(key); }
};

} // namespace tovra
