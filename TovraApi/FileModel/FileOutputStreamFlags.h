#pragma once

#include "TovraApi/Util/OptionSet.h"
#include "TovraApi/Util/SharedRange.h"

#include <cstdint>
#include <fcntl.h>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tovra {

// How an output stream is opened. The values are the platform's O_CREAT and O_EXCL, but a file system
// translates them into its own open flags: the word never reaches a system call as it is.
class FileOutputStreamFlags final : public OptionSet<FileOutputStreamFlags, std::int32_t> {
public:
    using OptionSet::OptionSet;

    static const FileOutputStreamFlags create;    // create the file when it does not exist
    static const FileOutputStreamFlags exclusive; // with create: fail when the file exists

    // Script names of the flags, "create" and "exclusive".
    using ValueMapping = std::vector<std::pair<std::string, FileOutputStreamFlags>>;
    // The process-wide table, built on first use; replacing it is safe while others read.
    static std::shared_ptr<const ValueMapping> valueMapping();
    static void setValueMapping(ValueMapping mapping);

    // What makes the set a Lua option set: a table of these names in Lua.
    static constexpr std::string_view luaStaticTypeName = "FileOutputStreamFlags";
    static SharedRange<ValueMapping> luaValueMapping() { return SharedRange<ValueMapping>(valueMapping()); }
};

inline constexpr FileOutputStreamFlags FileOutputStreamFlags::create{O_CREAT};
inline constexpr FileOutputStreamFlags FileOutputStreamFlags::exclusive{O_EXCL};

} // namespace tovra
