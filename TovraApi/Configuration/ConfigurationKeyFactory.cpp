/*
 * Builds typed configuration keys, which pair a location with a default and two converters, one
 * writing a C++ value as Nodra and one reading it back. The public key functions differ in their
 * converters and all end in makeKey. A reader that returns nothing declares the value unusable,
 * and the lookup then moves on to the next candidate and at last to the default. A reader that
 * returns an empty text, list or map has found a usable value, and the default stays out of play.
 * Changing which of the two a reader returns therefore changes what users see for odd input.
 */
#include "TovraApi/Configuration/ConfigurationKeyFactory.h"

#include "TovraApi/Configuration/HexColor.h"

#include <QColor>
#include <QFont>
#include <QFontDatabase>
#include <QStringList>
#include <array>
#include <cmath>
#include <utility>

namespace tovra {

namespace {

// The path given is relative to base. base is const, so append yields a new joined path and the
// same base can serve for further keys.
template <class T>
ConfigurationKey<T> makeKey(const ConfigurationPath& base, const ConfigurationPath& path,
                            typename ConfigurationKey<T>::DefaultValue defaultValue,
                            std::optional<KeyDoc> doc, typename ConfigurationKey<T>::Serialize serialize,
                            typename ConfigurationKey<T>::Deserialize deserialize) {
    return ConfigurationKey<T>(base.append(path), std::move(defaultValue), std::move(doc),
                               std::move(serialize), std::move(deserialize));
}

// Takes family and style from the desktop's general font and replaces the size and, if one is
// given, the weight. Without a weight the desktop's own is kept. The size must be above zero,
// since Qt refuses other point sizes, and QFontDatabase needs a QGuiApplication to exist.
QFont systemFont(double size, std::optional<QFont::Weight> weight = std::nullopt) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPointSizeF(size);
    if (weight)
        font.setWeight(*weight);
    return font;
}

} // namespace

ConfigurationKey<std::string> ConfigurationKeyFactory::stringKey(const ConfigurationPath& base,
                                                                 const ConfigurationPath& path,
                                                                 Default<std::string> defaultValue, Doc doc) {
    return makeKey<std::string>(
        base, path, std::move(defaultValue), std::move(doc),
        [](const std::string& value) -> nodra::ValuePtr { return nodra::toNodra(value); },
        [](const nodra::NodraValue& value) { return value.asString(); });
}

ConfigurationKey<QColor> ConfigurationKeyFactory::colorKey(const ConfigurationPath& base,
                                                           const ConfigurationPath& path,
                                                           Default<QColor> defaultValue, Doc doc) {
    return makeKey<QColor>(
        base, path, std::move(defaultValue), std::move(doc),
        [](const QColor& color) -> nodra::ValuePtr {
            // The colour may be held in another model such as HSV, so it is turned into RGB first.
            // rgba() packs eight bits per channel with alpha on top: opaque red becomes
            // 0xffff0000.
            return nodra::toNodra(nodra::Color::fromArgb(color.toRgb().rgba()));
        },
        [](const nodra::NodraValue& value) -> std::optional<QColor> {
            // Text is settled here: whatever fromHexString makes of it is the answer, and the
            // colour literal below is not tried.
            if (const auto text = value.asString())
                return HexColor::fromHexString(*text);
            // fromRgba keeps the alpha byte, where the QColor constructor taking a QRgb would
            // ignore it and give an opaque colour. 0x80ff0000 comes back as red with alpha 128.
            if (const auto color = value.asColor())
                return QColor::fromRgba(color->argb);
            return std::nullopt;
        });
}

ConfigurationKey<float> ConfigurationKeyFactory::floatKey(const ConfigurationPath& base,
                                                          const ConfigurationPath& path,
                                                          Default<float> defaultValue, Doc doc) {
    return makeKey<float>(
        base, path, std::move(defaultValue), std::move(doc),
        [](const float& value) -> nodra::ValuePtr { return nodra::toNodra(value); },
        [](const nodra::NodraValue& value) -> std::optional<float> {
            if (const auto number = value.asNumberLiteral())
                return number->floatValue();
            return std::nullopt;
        });
}

ConfigurationKey<std::optional<std::string>>
ConfigurationKeyFactory::nullableStringKey(const ConfigurationPath& base, const ConfigurationPath& path,
                                           Default<std::optional<std::string>> defaultValue, Doc doc) {
    // Two layers of optional: the outer one says whether the value is usable, the inner one is the
    // value itself. A null read from the user's file gives a filled outer and an empty inner
    // optional, so the lookup stops there with "no text". The default applies just when no value
    // is found at the path.
    return makeKey<std::optional<std::string>>(
        base, path, std::move(defaultValue), std::move(doc),
        [](const std::optional<std::string>& value) -> nodra::ValuePtr {
            if (value)
                return nodra::toNodra(*value);
            return nodra::toNodra(nullptr);
        },
        [](const nodra::NodraValue& value) {
            // Never unusable: null and every other kind read as "no text" without falling back.
            return std::optional<std::optional<std::string>>(value.asString());
        });
}

ConfigurationKey<bool> ConfigurationKeyFactory::boolKey(const ConfigurationPath& base,
                                                        const ConfigurationPath& path,
                                                        Default<bool> defaultValue, Doc doc) {
    return makeKey<bool>(
        base, path, std::move(defaultValue), std::move(doc),
        [](const bool& value) -> nodra::ValuePtr { return nodra::toNodra(value); },
        [](const nodra::NodraValue& value) { return value.asBool(); });
}

ConfigurationKey<std::int64_t> ConfigurationKeyFactory::intKey(const ConfigurationPath& base,
                                                               const ConfigurationPath& path,
                                                               Default<std::int64_t> defaultValue, Doc doc) {
    return makeKey<std::int64_t>(
        base, path, std::move(defaultValue), std::move(doc),
        [](const std::int64_t& value) -> nodra::ValuePtr { return nodra::toNodraInt(value); },
        [](const nodra::NodraValue& value) { return value.asInt(); });
}

ConfigurationKey<std::int64_t> ConfigurationKeyFactory::int64Key(const ConfigurationPath& base,
                                                                 const ConfigurationPath& path,
                                                                 Default<std::int64_t> defaultValue,
                                                                 Doc doc) {
    // Shares its type and writer with intKey; the difference lies in the reader, which goes
    // through the number literal's int64Value() instead of asInt(). Compare what those two accept
    // before merging the functions.
    return makeKey<std::int64_t>(
        base, path, std::move(defaultValue), std::move(doc),
        [](const std::int64_t& value) -> nodra::ValuePtr { return nodra::toNodraInt(value); },
        [](const nodra::NodraValue& value) -> std::optional<std::int64_t> {
            if (const auto number = value.asNumberLiteral())
                return number->int64Value();
            return std::nullopt;
        });
}

ConfigurationKey<Path> ConfigurationKeyFactory::pathKey(const ConfigurationPath& base,
                                                        const ConfigurationPath& path,
                                                        Default<Path> defaultValue, Doc doc) {
    return makeKey<Path>(
        base, path, std::move(defaultValue), std::move(doc),
        [](const Path& value) -> nodra::ValuePtr { return nodra::toNodra(value.rawValue()); },
        [](const nodra::NodraValue& value) -> std::optional<Path> {
            // A value that is not text is refused before any parsing, so the lookup moves on.
            if (const auto text = value.asString())
                return Path::parse(*text);
            return std::nullopt;
        });
}

ConfigurationKey<QFont> ConfigurationKeyFactory::fontKey(const ConfigurationPath& base,
                                                         const ConfigurationPath& path,
                                                         Default<QFont> defaultValue, Doc doc) {
    // Both directions are shared functions, so fontToNodra has to keep writing the two-element
    // shape that fontFromNodra accepts.
    return makeKey<QFont>(base, path, std::move(defaultValue), std::move(doc), &fontToNodra, &fontFromNodra);
}

ConfigurationKey<std::vector<std::string>>
ConfigurationKeyFactory::stringArrayKey(const ConfigurationPath& base, const ConfigurationPath& path,
                                        Default<std::vector<std::string>> defaultValue, Doc doc) {
    return makeKey<std::vector<std::string>>(
        base, path, std::move(defaultValue), std::move(doc),
        [](const std::vector<std::string>& list) -> nodra::ValuePtr {
            std::vector<nodra::ValuePtr> elements;
            for (const auto& text : list)
                elements.push_back(nodra::toNodra(text));
            return nodra::array(std::move(elements));
        },
        [](const nodra::NodraValue& value) -> std::optional<std::vector<std::string>> {
            // A lone string is shorthand for a list of one: "a" reads as {"a"}. Writing that list
            // back gives an array.
            if (auto text = value.asString())
                return std::vector<std::string>{std::move(*text)};
            const auto array = value.asArray();
            if (!array)
                return std::nullopt;
            std::vector<std::string> list;
            // All or nothing: one element that is not text makes the whole list unusable, rather
            // than giving a shortened list. An empty array passes the loop and gives an empty
            // list, which counts as a value and hides the default.
            for (const auto& element : *array) {
                auto text = element->asString();
                if (!text)
                    return std::nullopt;
                list.push_back(std::move(*text));
            }
            return list;
        });
}

ConfigurationKey<std::vector<NamedPath>>
ConfigurationKeyFactory::namedPathsKey(const ConfigurationPath& base, const ConfigurationPath& path,
                                       Default<std::vector<NamedPath>> defaultValue, Doc doc) {
    return makeKey<std::vector<NamedPath>>(base, path, std::move(defaultValue), std::move(doc),
                                           &NamedPath::serialize, &NamedPath::deserialize);
}

ConfigurationKey<ConfigurationKeyFactory::StringMap>
ConfigurationKeyFactory::stringMapKey(const ConfigurationPath& base, const ConfigurationPath& path,
                                      Default<StringMap> defaultValue, Doc doc) {
    return makeKey<StringMap>(
        base, path, std::move(defaultValue), std::move(doc),
        [](const StringMap& map) -> nodra::ValuePtr {
            std::vector<std::pair<std::string, nodra::ValuePtr>> members;
            for (const auto& [key, text] : map)
                members.emplace_back(key, nodra::toNodra(text));
            return nodra::object(std::move(members));
        },
        [](const nodra::NodraValue& value) -> std::optional<StringMap> {
            const auto object = value.asObject();
            if (!object)
                return std::nullopt;
            StringMap map;
            // More lenient than stringArrayKey: a member that is not text is skipped and the rest
            // are kept, so {a: "x", b: []} gives just a. An object without text members gives an
            // empty map, which is still usable and does not fall back. If a key comes twice,
            // insert_or_assign lets the later text win.
            for (const auto& [key, member] : *object) {
                if (auto text = member->asString())
                    map.insert_or_assign(key, std::move(*text));
            }
            return map;
        });
}

// Accepts exactly [name, size] and resolves the name in a fixed order: plain system names, system
// names with a weight, then installed families. ["Default Bold", 12] misses the first comparison,
// matches the table and gives the system font at 12 points in bold. Any failed check returns
// nothing, so the key falls back instead of showing a half-read font.
std::optional<QFont> ConfigurationKeyFactory::fontFromNodra(const nodra::NodraValue& value) {
    const auto array = value.asArray();
    if (!array || array->count() != 2)
        return std::nullopt;
    const auto name = (*array)[0]->asString();
    const auto size = (*array)[1]->asNumberLiteral();
    if (!name || !size)
        return std::nullopt;
    // Fractional sizes too: a font of 10.5 points is written as 10.5 and must read back as itself.
    const double pointSize = size->doubleValue();
    // Written as !(pointSize > 0) because a NaN fails every comparison and would slip through
    // pointSize <= 0. Infinity is above zero, so it needs the second test.
    if (!(pointSize > 0) || !std::isfinite(pointSize))
        return std::nullopt;

    // Ordered from lightest to heaviest. The names do not match Qt's constants word for word:
    // "Default Ultra Light" is the lightest and takes QFont::Thin, which moves "Default Thin" up
    // to QFont::ExtraLight.
    static const std::array<std::pair<const char*, QFont::Weight>, 9> weights = {{
        {"Default Ultra Light", QFont::Thin},
        {"Default Thin", QFont::ExtraLight},
        {"Default Light", QFont::Light},
        {"Default Regular", QFont::Normal},
        {"Default Medium", QFont::Medium},
        {"Default Semibold", QFont::DemiBold},
        {"Default Bold", QFont::Bold},
        {"Default Heavy", QFont::ExtraBold},
        {"Default Black", QFont::Black},
    }};
    // These names leave the weight to the desktop's font, unlike "Default Regular", which forces
    // QFont::Normal.
    if (*name == "Default" || *name == "Default Label" || *name == "Default Control Content")
        return systemFont(pointSize);
    for (const auto& [weightName, weight] : weights) {
        if (*name == weightName)
            return systemFont(pointSize, weight);
    }
    const QString family = QString::fromStdString(*name);
    // QFont accepts an unknown family and quietly draws with a substitute, so the name is checked
    // first and a missing family falls back to the key's default. The comparison is
    // case-sensitive.
    if (!QFontDatabase::families().contains(family))
        return std::nullopt;
    QFont font(family);
    font.setPointSizeF(pointSize);
    return font;
}

// Stores the family and the point size; weight and slant are not written. The font must be sized
// in points: pointSizeF() is -1 for one sized in pixels, and fontFromNodra refuses that.
nodra::ValuePtr ConfigurationKeyFactory::fontToNodra(const QFont& font) {
    return nodra::array({nodra::toNodra(font.family().toStdString()), nodra::toNodra(font.pointSizeF())});
}

} // namespace tovra
