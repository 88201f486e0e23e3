/*
 * Gives names to the mount properties of a volume, each a single bit of a 64-bit option set, so
 * that several fit in one value. The constants are declared inside the class and defined below it,
 * in the same order. A new flag needs both lines and a bit that no other flag uses.
 */
#pragma once

#include "TovraApi/Util/OptionSet.h"

#include <cstdint>

namespace tovra {

// Mount flags of a volume. These are our own values, not the kernel's: a file system translates the
// flags of its volume statistics into them.
class StorageDeviceFlags final : public OptionSet<StorageDeviceFlags, std::uint64_t> {
public:
    using OptionSet::OptionSet;

    // Only declared here: the class is still incomplete at this point, so a constant of its own
    // type cannot be initialised until the closing brace.
    static const StorageDeviceFlags readOnly;
    static const StorageDeviceFlags synchnonous;
    static const StorageDeviceFlags noExec;
    static const StorageDeviceFlags noSetUid;
    static const StorageDeviceFlags SpecialFilesIgnored;
    static const StorageDeviceFlags union_; // "union" is a keyword
    // A bit apart from synchnonous, not its absence, so a value can carry neither of the two.
    static const StorageDeviceFlags asynchronous;
    static const StorageDeviceFlags contentProtectionSupported;
    static const StorageDeviceFlags exported;
    static const StorageDeviceFlags removable;
    static const StorageDeviceFlags quarantined;
    static const StorageDeviceFlags local;
    static const StorageDeviceFlags quotaEnabled;
    static const StorageDeviceFlags root;
    static const StorageDeviceFlags userDataIgnored;
    static const StorageDeviceFlags ownershipIgnored;
    static const StorageDeviceFlags automounted;
    static const StorageDeviceFlags journaled;
    static const StorageDeviceFlags userExtendedAttributesIgnored;
    static const StorageDeviceFlags writesDeferred;
    static const StorageDeviceFlags labelsSupported;
    static const StorageDeviceFlags noFollowMountPoint;
    static const StorageDeviceFlags noAccessTimeUpdate;
    static const StorageDeviceFlags snapshot;
    static const StorageDeviceFlags strictAccessTimeUpdates;
};

// Being inline, these definitions can sit in a header that many sources include; being constexpr,
// they have their values before any static constructor runs. With one bit each, readOnly (0x1) and
// local (0x1000) together make 0x1001.
inline constexpr StorageDeviceFlags StorageDeviceFlags::readOnly{0x1};
inline constexpr StorageDeviceFlags StorageDeviceFlags::synchnonous{0x2};
inline constexpr StorageDeviceFlags StorageDeviceFlags::noExec{0x4};
inline constexpr StorageDeviceFlags StorageDeviceFlags::noSetUid{0x8};
inline constexpr StorageDeviceFlags StorageDeviceFlags::SpecialFilesIgnored{0x10};
inline constexpr StorageDeviceFlags StorageDeviceFlags::union_{0x20};
inline constexpr StorageDeviceFlags StorageDeviceFlags::asynchronous{0x40};
inline constexpr StorageDeviceFlags StorageDeviceFlags::contentProtectionSupported{0x80};
inline constexpr StorageDeviceFlags StorageDeviceFlags::exported{0x100};
inline constexpr StorageDeviceFlags StorageDeviceFlags::removable{0x200};
inline constexpr StorageDeviceFlags StorageDeviceFlags::quarantined{0x400};
// The values do not simply double down the list: 0x800 is skipped here, 0x8000 to 0x80000 before
// userDataIgnored and 0x20000000 before snapshot. Work out a new value from the bits in use, not
// from the line above.
inline constexpr StorageDeviceFlags StorageDeviceFlags::local{0x1000};
inline constexpr StorageDeviceFlags StorageDeviceFlags::quotaEnabled{0x2000};
inline constexpr StorageDeviceFlags StorageDeviceFlags::root{0x4000};
inline constexpr StorageDeviceFlags StorageDeviceFlags::userDataIgnored{0x100000};
inline constexpr StorageDeviceFlags StorageDeviceFlags::ownershipIgnored{0x200000};
inline constexpr StorageDeviceFlags StorageDeviceFlags::automounted{0x400000};
inline constexpr StorageDeviceFlags StorageDeviceFlags::journaled{0x800000};
inline constexpr StorageDeviceFlags StorageDeviceFlags::userExtendedAttributesIgnored{0x1000000};
inline constexpr StorageDeviceFlags StorageDeviceFlags::writesDeferred{0x2000000};
inline constexpr StorageDeviceFlags StorageDeviceFlags::labelsSupported{0x4000000};
inline constexpr StorageDeviceFlags StorageDeviceFlags::noFollowMountPoint{0x8000000};
inline constexpr StorageDeviceFlags StorageDeviceFlags::noAccessTimeUpdate{0x10000000};
inline constexpr StorageDeviceFlags StorageDeviceFlags::snapshot{0x40000000};
// Bit 31: the hexadecimal literal is unsigned, so it widens to 64 bits without setting the upper
// half. Higher bits are still free.
inline constexpr StorageDeviceFlags StorageDeviceFlags::strictAccessTimeUpdates{0x80000000};

} // namespace tovra
