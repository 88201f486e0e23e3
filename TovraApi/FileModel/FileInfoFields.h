#pragma once

#include "TovraApi/Util/OptionSet.h"
#include "TovraApi/Util/SharedRange.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tovra {

// The groups of FileInfo a reader asks for, and the groups a file system filled.
class FileInfoFields final : public OptionSet<FileInfoFields, std::uint32_t> {
public:
    using OptionSet::OptionSet;

    static const FileInfoFields node;             // deviceId, inodeId, hardLinkCount
    static const FileInfoFields mode;             // file type and permission bits
    static const FileInfoFields owner;            // ownerId, groupId
    static const FileInfoFields size;             //
    static const FileInfoFields dateCreated;      //
    static const FileInfoFields dateModified;     //
    static const FileInfoFields dateAdded;        //
    static const FileInfoFields stat;             // the six groups one status call yields
    static const FileInfoFields icon;             //
    static const FileInfoFields hiddenAttribute;  // the isHidden flag
    static const FileInfoFields darwinAttributes; // the isPackage, isApplication, isExecutable, isAlias flags
    static const FileInfoFields deviceInfo;       //
    static const FileInfoFields linkedInfo;       // stat and darwinAttributes: read for a link's target

    // Script names of the groups, each with its bits; "isHidden" and "darwin" are second names.
    using ValueMapping = std::vector<std::pair<std::string, FileInfoFields>>;
    // The process-wide table, built on first use. Readers get a snapshot; replacing it is safe while
    // others read.
    static std::shared_ptr<const ValueMapping> valueMapping();
    static void setValueMapping(ValueMapping mapping);

    // What makes the set a Lua option set: a table of these names in Lua.
    static constexpr std::string_view luaStaticTypeName = "FileInfoFields";
    static SharedRange<ValueMapping> luaValueMapping() { return SharedRange<ValueMapping>(valueMapping()); }
};

inline constexpr FileInfoFields FileInfoFields::node{0x1};
inline constexpr FileInfoFields FileInfoFields::mode{0x2};
inline constexpr FileInfoFields FileInfoFields::owner{0x4};
inline constexpr FileInfoFields FileInfoFields::size{0x8};
inline constexpr FileInfoFields FileInfoFields::dateCreated{0x10};
inline constexpr FileInfoFields FileInfoFields::dateModified{0x20};
inline constexpr FileInfoFields FileInfoFields::dateAdded{0x40};
inline constexpr FileInfoFields FileInfoFields::stat{0x3f};
inline constexpr FileInfoFields FileInfoFields::icon{0x80};
inline constexpr FileInfoFields FileInfoFields::hiddenAttribute{0x100};
inline constexpr FileInfoFields FileInfoFields::darwinAttributes{0x200};
inline constexpr FileInfoFields FileInfoFields::deviceInfo{0x400};
inline constexpr FileInfoFields FileInfoFields::linkedInfo{0x23f};

} // namespace tovra
