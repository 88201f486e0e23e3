/*
 * Holds a single attribute as a variant: the active case says which attribute is meant and its
 * payload is the value. The static functions build one, and readers take it apart through as() or
 * value().
 */
#pragma once

#include <cstdint>
#include <variant>

namespace tovra {

// One attribute for FileSystem::writeAttributes. Dates are whole seconds since 1970-01-01 00:00 UTC, as
// in FileInfo.
class FileAttribute {
public:
    // A type of its own because owner, group and access share one integer type, as the three dates
    // do; bare integers would be told apart only by index.
    struct OwnerId {
        std::uint32_t value;
        bool operator==(const OwnerId&) const = default;
    };
    struct GroupId {
        std::uint32_t value;
        bool operator==(const GroupId&) const = default;
    };
    // Permission bits.
    struct Access {
        std::uint32_t mask;
        bool operator==(const Access&) const = default;
    };
    struct DateCreated {
        std::int64_t value;
        bool operator==(const DateCreated&) const = default;
    };
    struct DateModified {
        std::int64_t value;
        bool operator==(const DateModified&) const = default;
    };
    struct DateAdded {
        std::int64_t value;
        bool operator==(const DateAdded&) const = default;
    };
    using Value = std::variant<OwnerId, GroupId, Access, DateCreated, DateModified, DateAdded>;

    // Not explicit, so that the functions below can return a Value and have it converted.
    FileAttribute(Value value) : m_value(value) {}

    static FileAttribute ownerId(std::uint32_t value) { return Value(OwnerId{value}); }
    static FileAttribute groupId(std::uint32_t value) { return Value(GroupId{value}); }
    static FileAttribute access(std::uint32_t mask) { return Value(Access{mask}); }
    static FileAttribute dateCreated(std::int64_t value) { return Value(DateCreated{value}); }
    static FileAttribute dateModified(std::int64_t value) { return Value(DateModified{value}); }
    static FileAttribute dateAdded(std::int64_t value) { return Value(DateAdded{value}); }

    const Value& value() const { return m_value; }
    // Null when another case is held; the pointer leads into this object and must not outlive it.
    template <class Case> const Case* as() const { return std::get_if<Case>(&m_value); }

    // Case and payload must both match: ownerId(5) differs from groupId(5).
    bool operator==(const FileAttribute&) const = default;

private:
    Value m_value;
};

} // namespace tovra
