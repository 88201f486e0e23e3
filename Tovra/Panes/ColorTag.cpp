/*
 * Turns a colour tag into its name, colour and dot icon through one constant table, and a name
 * back into its tag by comparing it with the rows.
 */
#include "Tovra/Panes/ColorTag.h"

#include <string>

namespace tovra {

namespace {

struct TagData {
    std::string_view raw;
    std::string_view hex;
    std::string_view file;
};

// The rows follow the order of the enumerators, because data() uses the enumerator's value as the
// index: ColorTag::yellow is 2 and picks the third row.
constexpr TagData tagData[] = {
    {"Red", "#FB494A", "red"},     {"Orange", "#F59537", "orange"}, {"Yellow", "#F0C63A", "yellow"},
    {"Green", "#5EC53F", "green"}, {"Blue", "#3FA8F0", "blue"},     {"Purple", "#C46FDA", "purple"},
    {"Gray", "#939396", "gray"},
};

const TagData& data(ColorTag tag) {
    return tagData[static_cast<std::size_t>(tag)];
}

} // namespace

std::string_view rawValue(ColorTag tag) {
    return data(tag).raw;
}

std::optional<ColorTag> colorTag(std::string_view raw) {
    for (const ColorTag tag : allColorTags) {
        if (data(tag).raw == raw)
            return tag;
    }
    return std::nullopt;
}

QColor color(ColorTag tag) {
    return QColor(QString::fromLatin1(data(tag).hex.data(), qsizetype(data(tag).hex.size())));
}

Icon dotIcon(ColorTag tag) {
    return Icon::imagePath(":/tovra/tags/" + std::string(data(tag).file) + ".svg");
}

} // namespace tovra
