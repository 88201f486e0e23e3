/*
 * Serves configuration reads from two texts parsed once, at construction: the user's value is
 * offered to the caller first, the default one when that is missing or turned down.
 */
#pragma once

#include "Nodra/Nodra.h"
#include "TovraApi/Configuration/Configuration.h"
#include "TovraApi/Theme/Theme.h"

#include <string>

namespace tovra::test {

// The user's file over the default file, as the application's store reads them; the built-in colours of an
// empty theme, no writing.
class TwoLayerConfiguration final : public Configuration {
public:
    TwoLayerConfiguration(const std::string& user, const std::string& defaults)
        : m_user(nodra::parse(user, nodra::Options::config)->root()->asObject()),
          m_default(nodra::parse(defaults, nodra::Options::config)->root()->asObject()) {}

    std::int64_t counter() const override { return 0; }
    void readValues(ConfigurationKind kind, const ConfigurationPath& path,
                    const std::function<bool(const nodra::NodraValue&)>& use) const override {
        // Other kinds skip the user's text and read the defaults alone.
        if (kind == ConfigurationKind::configuration) {
            // use answers whether it takes the value: with 5 in the user's text and 3 in the
            // defaults, a use that rejects 5 is called again with 3.
            if (const auto value = (*m_user)[path.path()]; value && use(*value))
                return;
        }
        if (const auto value = (*m_default)[path.path()])
            use(*value);
    }
    void write(ConfigurationKind, const ConfigurationPath&, nodra::ValuePtr) override {}
    void remove(ConfigurationKind, const ConfigurationPath&) override {}
    const Theme& theme() const override { return m_theme; }

private:
    nodra::ObjectPtr m_user;
    nodra::ObjectPtr m_default;
    Theme m_theme = Theme::fromNodra(*nodra::emptyConfig());
};

} // namespace tovra::test
