/*
 * Gives configuration sections a common interface and a base that fills it in from static members
 * of the concrete section. A section declares its keys through the protected factories, which add
 * its base path and hand the work to ConfigurationKeyFactory. The resulting list is built on first
 * use, held once per section type under a mutex, and handed out as copies through staticKeys() or
 * the virtual keys(). setStaticKeys() swaps the whole list, and instances hold no state, so every
 * instance of a section sees the change.
 */
#pragma once

#include "TovraApi/Configuration/ConfigurationKeyFactory.h"
#include "TovraApi/Configuration/IConfigurationKey.h"

#include <mutex>
#include <string>
#include <vector>

namespace tovra {

// One section of the configuration that declares its keys in one place. Sections are stateless; their
// providers list one instance of each.
class ConfigurationSlice {
public:
    virtual ~ConfigurationSlice() = default;
    // The section's path; may be empty.
    virtual ConfigurationPath basePath() const = 0;
    // The section's documentation; empty for an undocumented section.
    virtual std::string description() const = 0;
    // Every documented key of the section.
    virtual std::vector<AnyConfigurationKey> keys() const = 0;
};

// The base of concrete sections. Derived gives
//   static ConfigurationPath staticBasePath();
//   static std::string staticDescription();
//   static std::vector<AnyConfigurationKey> declaredKeys();
// and declares its keys with the factories below, which put them under its base path.
template <class Derived> class ConfigurationSliceBase : public ConfigurationSlice {
public:
    // The virtual members forward to statics, so code that knows the type can ask a section
    // without an instance, while providers go through the base class.
    ConfigurationPath basePath() const override { return Derived::staticBasePath(); }
    std::string description() const override { return Derived::staticDescription(); }
    std::vector<AnyConfigurationKey> keys() const override { return staticKeys(); }

    // The documented key list; declaredKeys() until someone replaces it.
    static std::vector<AnyConfigurationKey> staticKeys() {
        auto& state = keyState();
        std::lock_guard lock(state.mutex);
        // The copy is made before the lock is released, so a caller can iterate its list while
        // another thread replaces the stored one. Only the pointers are copied; the key objects
        // are shared.
        return state.keys;
    }
    // Replaces the list for the whole process and does not merge: keys missing from the new list
    // are no longer reported. Lists handed out earlier keep their old contents. When this is the
    // first use of the section, declaredKeys() still runs before its result is replaced.
    static void setStaticKeys(std::vector<AnyConfigurationKey> keys) {
        auto& state = keyState();
        std::lock_guard lock(state.mutex);
        state.keys = std::move(keys);
    }

protected:
    using Factory = ConfigurationKeyFactory;
    template <class T> using Default = typename ConfigurationKey<T>::DefaultValue;
    using Doc = std::optional<KeyDoc>;

    // The path given here is relative to the section: under base ["a"], the path "b" declares the
    // key ["a", "b"]. Leaving doc out declares a key without documentation, and
    // ConfigurationSliceProvider::conf() skips keys whose doc() is empty. The other factories
    // follow the same pattern.
    static auto stringKey(const ConfigurationPath& path, Default<std::string> value, Doc doc = {}) {
        return Factory::stringKey(Derived::staticBasePath(), path, std::move(value), std::move(doc));
    }
    static auto colorKey(const ConfigurationPath& path, Default<QColor> value, Doc doc = {}) {
        return Factory::colorKey(Derived::staticBasePath(), path, std::move(value), std::move(doc));
    }
    static auto floatKey(const ConfigurationPath& path, Default<float> value, Doc doc = {}) {
        return Factory::floatKey(Derived::staticBasePath(), path, std::move(value), std::move(doc));
    }
    static auto nullableStringKey(const ConfigurationPath& path, Default<std::optional<std::string>> value,
                                  Doc doc = {}) {
        return Factory::nullableStringKey(Derived::staticBasePath(), path, std::move(value), std::move(doc));
    }
    static auto boolKey(const ConfigurationPath& path, Default<bool> value, Doc doc = {}) {
        return Factory::boolKey(Derived::staticBasePath(), path, std::move(value), std::move(doc));
    }
    static auto intKey(const ConfigurationPath& path, Default<std::int64_t> value, Doc doc = {}) {
        return Factory::intKey(Derived::staticBasePath(), path, std::move(value), std::move(doc));
    }
    static auto int64Key(const ConfigurationPath& path, Default<std::int64_t> value, Doc doc = {}) {
        return Factory::int64Key(Derived::staticBasePath(), path, std::move(value), std::move(doc));
    }
    static auto pathKey(const ConfigurationPath& path, Default<Path> value, Doc doc = {}) {
        return Factory::pathKey(Derived::staticBasePath(), path, std::move(value), std::move(doc));
    }
    static auto fontKey(const ConfigurationPath& path, Default<QFont> value, Doc doc = {}) {
        return Factory::fontKey(Derived::staticBasePath(), path, std::move(value), std::move(doc));
    }
    static auto stringArrayKey(const ConfigurationPath& path, Default<std::vector<std::string>> value,
                               Doc doc = {}) {
        return Factory::stringArrayKey(Derived::staticBasePath(), path, std::move(value), std::move(doc));
    }
    static auto namedPathsKey(const ConfigurationPath& path, Default<std::vector<NamedPath>> value,
                              Doc doc = {}) {
        return Factory::namedPathsKey(Derived::staticBasePath(), path, std::move(value), std::move(doc));
    }
    static auto stringMapKey(const ConfigurationPath& path, Default<Factory::StringMap> value, Doc doc = {}) {
        return Factory::stringMapKey(Derived::staticBasePath(), path, std::move(value), std::move(doc));
    }

private:
    struct KeyState {
        std::mutex mutex;
        // Runs when the state is constructed, so declaredKeys() must not call staticKeys() or
        // setStaticKeys() of the same section: that would re-enter the initialisation of the
        // static in keyState().
        std::vector<AnyConfigurationKey> keys = Derived::declaredKeys();
    };
    // Being a member of the template, the static inside exists once per Derived, so sections never
    // share a list or a lock. The language makes its first construction thread-safe; the mutex
    // covers the accesses after that.
    static KeyState& keyState() {
        static KeyState state;
        return state;
    }
};

} // namespace tovra
