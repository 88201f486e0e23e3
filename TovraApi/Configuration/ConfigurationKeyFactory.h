#pragma once

#include "TovraApi/Configuration/ConfigurationKey.h"
#include "TovraApi/Configuration/NamedPath.h"
#include "TovraApi/FileModel/Path.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

class QColor;
class QFont;

namespace tovra {

// Keys of the common value types below a section's base path, each with its conversions. Sections use
// them through ConfigurationSliceBase, which passes its own base path.
class ConfigurationKeyFactory {
public:
    template <class T> using Default = typename ConfigurationKey<T>::DefaultValue;
    using Doc = std::optional<KeyDoc>;
    using StringMap = std::map<std::string, std::string>;

    static ConfigurationKey<std::string> stringKey(const ConfigurationPath& base,
                                                   const ConfigurationPath& path,
                                                   Default<std::string> defaultValue, Doc doc);
    // A string is read as hex colour text; other values must be colour literals.
    static ConfigurationKey<QColor> colorKey(const ConfigurationPath& base, const ConfigurationPath& path,
                                             Default<QColor> defaultValue, Doc doc);
    static ConfigurationKey<float> floatKey(const ConfigurationPath& base, const ConfigurationPath& path,
                                            Default<float> defaultValue, Doc doc);
    // Any value is usable: a string gives its text, every other kind no text.
    static ConfigurationKey<std::optional<std::string>>
    nullableStringKey(const ConfigurationPath& base, const ConfigurationPath& path,
                      Default<std::optional<std::string>> defaultValue, Doc doc);
    static ConfigurationKey<bool> boolKey(const ConfigurationPath& base, const ConfigurationPath& path,
                                          Default<bool> defaultValue, Doc doc);
    // Integer literals only.
    static ConfigurationKey<std::int64_t> intKey(const ConfigurationPath& base, const ConfigurationPath& path,
                                                 Default<std::int64_t> defaultValue, Doc doc);
    // Any number; doubles are truncated.
    static ConfigurationKey<std::int64_t> int64Key(const ConfigurationPath& base,
                                                   const ConfigurationPath& path,
                                                   Default<std::int64_t> defaultValue, Doc doc);
    // Text that Path::parse reads ("/…", "~", "~/…", "file://…").
    static ConfigurationKey<Path> pathKey(const ConfigurationPath& base, const ConfigurationPath& path,
                                          Default<Path> defaultValue, Doc doc);
    // [name, point size]; see fontFromNodra.
    static ConfigurationKey<QFont> fontKey(const ConfigurationPath& base, const ConfigurationPath& path,
                                           Default<QFont> defaultValue, Doc doc);
    // A string is a one-element list; an array must hold strings only.
    static ConfigurationKey<std::vector<std::string>>
    stringArrayKey(const ConfigurationPath& base, const ConfigurationPath& path,
                   Default<std::vector<std::string>> defaultValue, Doc doc);
    static ConfigurationKey<std::vector<NamedPath>>
    namedPathsKey(const ConfigurationPath& base, const ConfigurationPath& path,
                  Default<std::vector<NamedPath>> defaultValue, Doc doc);
    // The string members of an object; other members are left out.
    static ConfigurationKey<StringMap> stringMapKey(const ConfigurationPath& base,
                                                    const ConfigurationPath& path,
                                                    Default<StringMap> defaultValue, Doc doc);

    // The font of a [name, size] array; the size is any number above 0, so the size written by
    // fontToNodra (a double such as 13.0 or 10.5) reads back. "Default", "Default <Weight>", "Default
    // Label" and "Default Control Content" are the system font; any other name must be an installed
    // family. Needs a QGuiApplication.
    static std::optional<QFont> fontFromNodra(const nodra::NodraValue& value);
    static nodra::ValuePtr fontToNodra(const QFont& font);
};

} // namespace tovra
