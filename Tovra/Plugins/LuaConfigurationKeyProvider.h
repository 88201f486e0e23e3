#pragma once

#include "TovraApi/Configuration/ConfigurationKeyProvider.h"

namespace tovra {

// The documentation of the configuration keys a Lua plug-in declared, fixed when the plug-in is built.
class LuaConfigurationKeyProvider final : public ConfigurationKeyProvider {
public:
    explicit LuaConfigurationKeyProvider(KeyDocs conf) : m_conf(std::move(conf)) {}
    KeyDocs conf() const override { return m_conf; }

private:
    KeyDocs m_conf;
};

} // namespace tovra
