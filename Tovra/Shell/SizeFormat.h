#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tovra {

// A unit of file sizes: decimal (KB = 1,000) or binary (KiB = 1,024).
enum class SizeDimension {
    bytes,
    kilobyte,
    megabyte,
    gigabyte,
    terabyte,
    kibibyte,
    mebibyte,
    gibibyte,
    tebibyte
};

// The unit's divisor, which is also the smallest size adaptive scaling writes in it.
std::int64_t sizeThreshold(SizeDimension dimension);
// "bytes", "KB", "MB" …, "KiB" …
std::string_view sizeUnitText(SizeDimension dimension);
// Digits written after the decimal separator: 0 for bytes and KB/KiB, up to 1 for MB/MiB, up to 2 above.
int sizeFractionDigits(SizeDimension dimension);

// How sizes are scaled: by the size (decimal or binary units), or always in one unit.
struct SizeFormat {
    enum class Kind { adaptive, fixed } kind = Kind::adaptive;
    bool useKibi = false;                           // adaptive only
    SizeDimension dimension = SizeDimension::bytes; // fixed only

    static SizeFormat adaptive(bool useKibi) { return {Kind::adaptive, useKibi, SizeDimension::bytes}; }
    static SizeFormat fixed(SizeDimension dimension) { return {Kind::fixed, false, dimension}; }

    // "adaptive", "adaptiveKibi", "bytes", "KB"/"kilobyte"/"kilobytes" … in any letter case, nothing
    // trimmed; nothing for other names.
    static std::optional<SizeFormat> parse(std::string_view name);

    // The unit a size is written in.
    SizeDimension dimensionFor(std::int64_t size) const;

    bool operator==(const SizeFormat&) const = default;
};

} // namespace tovra
