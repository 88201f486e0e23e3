#pragma once

#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

namespace tovra {

// Where a key lies in the configuration tree: its components, outermost first. A text is one component
// and never split at its dots ("core.preferences.use.text.editor" is one key); the empty text is the
// empty path.
class ConfigurationPath {
public:
    ConfigurationPath() = default;
    ConfigurationPath(const char* text) : ConfigurationPath(std::string(text)) {}
    ConfigurationPath(std::string text) {
        if (!text.empty())
            m_path.push_back(std::move(text));
    }
    ConfigurationPath(std::vector<std::string> components) : m_path(std::move(components)) {}
    ConfigurationPath(std::initializer_list<std::string> components) : m_path(components) {}

    const std::vector<std::string>& path() const { return m_path; }
    bool isEmpty() const { return m_path.empty(); }

    // This path's components followed by other's.
    ConfigurationPath append(const ConfigurationPath& other) const;

    bool operator==(const ConfigurationPath&) const = default;

    friend std::ostream& operator<<(std::ostream& stream, const ConfigurationPath& path);

private:
    std::vector<std::string> m_path;
};

} // namespace tovra
