#pragma once

#include "Nodra/Nodra.h"
#include "TovraApi/Configuration/Configuration.h"

#include <stdexcept>
#include <string>

namespace tovra::test {

// The user's file over the default file, as the application's store reads them; no theme, no writing.
class TwoLayerConfiguration final : public Configuration {
public:
    TwoLayerConfiguration(const std::string& user, const std::string& defaults)
        : m_user(nodra::parse(user, nodra::Options::config)->root()->asObject()),
          m_default(nodra::parse(defaults, nodra::Options::config)->root()->asObject()) {}

    std::int64_t counter() const override { return 0; }
    void readValues(ConfigurationKind kind, const ConfigurationPath& path,
                    const std::function<bool(const nodra::NodraValue&)>& use) const override {
        if (kind == ConfigurationKind::configuration) {
            if (const auto value = (*m_user)[path.path()]; value && use(*value))
                return;
        }
        if (const auto value = (*m_default)[path.path()])
            use(*value);
    }
    void write(ConfigurationKind, const ConfigurationPath&, nodra::ValuePtr) override {}
    void remove(ConfigurationKind, const ConfigurationPath&) override {}
    const Theme& theme() const override { throw std::logic_error("no theme in this test"); }

private:
    nodra::ObjectPtr m_user;
    nodra::ObjectPtr m_default;
};

} // namespace tovra::test
