/*
 * Serves configuration values and a theme from two texts parsed in memory. Both setters raise one
 * shared counter, so a reader that remembers the last number can tell that either was replaced.
 * Writes and removals do nothing: the content changes only through the setters.
 */
#pragma once

#include "Nodra/Nodra.h"
#include "TovraApi/Configuration/Configuration.h"
#include "TovraApi/Theme/Theme.h"

#include <optional>
#include <string>

namespace tovra::test {

// A configuration of one text and a theme of another, both replaceable; every replacement moves the counter.
class ChromeConfiguration final : public Configuration {
public:
    explicit ChromeConfiguration(const std::string& text = "{}", const std::string& theme = "{}") {
        // Going through the setters fills both members before the first read and leaves the
        // counter at 2.
        setText(text);
        setTheme(theme);
    }

    void setText(const std::string& text) {
        m_value = nodra::parse(text, nodra::Options::config);
        ++m_counter;
    }
    void setTheme(const std::string& text) {
        m_theme.emplace(Theme::fromNodra(*nodra::parse(text, nodra::Options::config)));
        ++m_counter;
    }

    std::int64_t counter() const override { return m_counter; }
    void readValues(ConfigurationKind kind, const ConfigurationPath& path,
                    const std::function<bool(const nodra::NodraValue&)>& use) const override {
        // Other kinds return without calling use, the same outcome as a root that is no object or
        // a path without a value.
        if (kind != ConfigurationKind::configuration)
            return;
        if (const auto object = m_value->root()->asObject()) {
            if (const auto value = (*object)[path.path()])
                use(*value);
        }
    }
    void write(ConfigurationKind, const ConfigurationPath&, nodra::ValuePtr) override {}
    void remove(ConfigurationKind, const ConfigurationPath&) override {}
    const Theme& theme() const override { return *m_theme; }

private:
    nodra::DocumentPtr m_value;
    std::optional<Theme> m_theme;
    std::int64_t m_counter = 0;
};

} // namespace tovra::test
