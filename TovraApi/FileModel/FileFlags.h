#pragma once

#include "TovraApi/Util/OptionSet.h"

#include <cstdint>

namespace tovra {

// Yes/no attributes of a file, each valid only when the group that loads it was filled (see FileInfo).
class FileFlags final : public OptionSet<FileFlags, std::uint32_t> {
public:
    using OptionSet::OptionSet;

    static const FileFlags isHidden;      // loaded with hiddenAttribute
    static const FileFlags isVirtual;     // made up by the application, not read from a stored file
    static const FileFlags isPackage;     // loaded with darwinAttributes, as are the three below
    static const FileFlags isApplication; //
    static const FileFlags isExecutable;  //
    static const FileFlags isAlias;       //
};

inline constexpr FileFlags FileFlags::isHidden{0x1};
inline constexpr FileFlags FileFlags::isVirtual{0x2};
inline constexpr FileFlags FileFlags::isPackage{0x4};
inline constexpr FileFlags FileFlags::isApplication{0x8};
inline constexpr FileFlags FileFlags::isExecutable{0x10};
inline constexpr FileFlags FileFlags::isAlias{0x20};

} // namespace tovra
