/*
 * Joins configuration paths and prints them; joining builds a new path and leaves both operands
 * unchanged.
 */
#include "TovraApi/Configuration/ConfigurationPath.h"

namespace tovra {

ConfigurationPath ConfigurationPath::append(const ConfigurationPath& other) const {
    if (isEmpty())
        return other;
    if (other.isEmpty())
        return *this;
    // Works on a copy: ["a"] with ["b.c", "d"] gives ["a", "b.c", "d"], dots untouched.
    auto components = m_path;
    components.insert(components.end(), other.m_path.begin(), other.m_path.end());
    return ConfigurationPath(std::move(components));
}

std::ostream& operator<<(std::ostream& stream, const ConfigurationPath& path) {
    stream << '[';
    for (std::size_t i = 0; i < path.m_path.size(); ++i)
        stream << (i ? ", \"" : "\"") << path.m_path[i] << '"';
    return stream << ']';
}

} // namespace tovra
