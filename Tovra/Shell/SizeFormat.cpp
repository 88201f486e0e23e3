/*
 * Turns a format name into a way of scaling sizes, and picks the unit for a given size. One switch
 * holds the divisor, text and digit count of each unit, and the three free functions read from it.
 * parse yields an adaptive or a fixed format; dimensionFor then weighs a size against those same
 * divisors. No state is kept between calls.
 */
#include "Tovra/Shell/SizeFormat.h"

#include "Platform/Text/Ascii.h"

#include <array>
#include <utility>

namespace tovra {

namespace {

struct DimensionInfo {
    std::int64_t threshold;
    std::string_view unit;
    int fractionDigits;
};

constexpr DimensionInfo info(SizeDimension dimension) {
    switch (dimension) {
    case SizeDimension::bytes:
        return {1, "bytes", 0};
    case SizeDimension::kilobyte:
        return {1000, "KB", 0};
    case SizeDimension::megabyte:
        return {1000000, "MB", 1};
    case SizeDimension::gigabyte:
        return {1000000000, "GB", 2};
    case SizeDimension::terabyte:
        return {1000000000000, "TB", 2};
    case SizeDimension::kibibyte:
        return {1024, "KiB", 0};
    case SizeDimension::mebibyte:
        return {1048576, "MiB", 1};
    case SizeDimension::gibibyte:
        return {1073741824, "GiB", 2};
    case SizeDimension::tebibyte:
        return {1099511627776, "TiB", 2};
    }
    // Reached only by a value that is no enumerator; divisor 1 keeps a division by the threshold
    // valid.
    return {1, "bytes", 0};
}

// Names must be in lower case, because parse lowers its input and then compares exactly. The array
// length has to match the list: a larger one would pad it with empty names that match empty input.
constexpr std::array<std::pair<std::string_view, SizeDimension>, 25> unitNames{{
    {"bytes", SizeDimension::bytes},        {"kb", SizeDimension::kilobyte},
    {"kilobyte", SizeDimension::kilobyte},  {"kilobytes", SizeDimension::kilobyte},
    {"mb", SizeDimension::megabyte},        {"megabyte", SizeDimension::megabyte},
    {"megabytes", SizeDimension::megabyte}, {"gb", SizeDimension::gigabyte},
    {"gigabyte", SizeDimension::gigabyte},  {"gigabytes", SizeDimension::gigabyte},
    {"tb", SizeDimension::terabyte},        {"terabyte", SizeDimension::terabyte},
    {"terabytes", SizeDimension::terabyte}, {"kib", SizeDimension::kibibyte},
    {"kibibyte", SizeDimension::kibibyte},  {"kibibytes", SizeDimension::kibibyte},
    {"mib", SizeDimension::mebibyte},       {"mebibyte", SizeDimension::mebibyte},
    {"mebibytes", SizeDimension::mebibyte}, {"gib", SizeDimension::gibibyte},
    {"gibibyte", SizeDimension::gibibyte},  {"gibibytes", SizeDimension::gibibyte},
    {"tib", SizeDimension::tebibyte},       {"tebibyte", SizeDimension::tebibyte},
    {"tebibytes", SizeDimension::tebibyte},
}};

} // namespace

std::int64_t sizeThreshold(SizeDimension dimension) {
    return info(dimension).threshold;
}

std::string_view sizeUnitText(SizeDimension dimension) {
    return info(dimension).unit;
}

int sizeFractionDigits(SizeDimension dimension) {
    return info(dimension).fractionDigits;
}

std::optional<SizeFormat> SizeFormat::parse(std::string_view name) {
    const std::string lowered = platform::text::asciiLowered(name);
    if (lowered == "adaptive")
        return adaptive(false);
    if (lowered == "adaptivekibi")
        return adaptive(true);
    for (const auto& [unitName, dimension] : unitNames) {
        if (unitName == lowered)
            return fixed(dimension);
    }
    return std::nullopt;
}

// In adaptive decimal mode 999 stays in bytes, 1000 becomes KB and 1500000 becomes MB; in binary
// mode 1000 is still bytes. Zero and negative sizes reach no threshold and stay in bytes.
SizeDimension SizeFormat::dimensionFor(std::int64_t size) const {
    if (kind == Kind::fixed)
        return dimension;
    constexpr std::array decimal{SizeDimension::kilobyte, SizeDimension::megabyte, SizeDimension::gigabyte,
                                 SizeDimension::terabyte};
    constexpr std::array binary{SizeDimension::kibibyte, SizeDimension::mebibyte, SizeDimension::gibibyte,
                                SizeDimension::tebibyte};
    // Both arrays need the same length, since it is part of their type and one reference binds to
    // either.
    const auto& candidates = useKibi ? binary : decimal;
    SizeDimension chosen = SizeDimension::bytes;
    // The loop runs to the end and the last unit that fits wins, so the candidates must stay in
    // ascending order.
    for (const auto candidate : candidates) {
        if (sizeThreshold(candidate) <= size)
            chosen = candidate;
    }
    return chosen;
}

} // namespace tovra
