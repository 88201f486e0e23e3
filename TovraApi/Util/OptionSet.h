#pragma once

#include <concepts>
#include <initializer_list>

namespace tovra {

// A bit set over an integer, for the option sets of the API. Every operation is the plain bitwise one,
// and bits without a named constant are kept. Derived declares its constants and inherits the
// constructors: `using OptionSet::OptionSet;`.
template <class Derived, std::integral Raw> class OptionSet {
public:
    using RawValue = Raw;

    constexpr OptionSet() = default;
    constexpr explicit OptionSet(Raw rawValue) : m_rawValue(rawValue) {}
    constexpr OptionSet(std::initializer_list<Derived> members) {
        for (const auto& member : members)
            m_rawValue |= member.rawValue();
    }

    constexpr Raw rawValue() const { return m_rawValue; }
    constexpr bool isEmpty() const { return m_rawValue == 0; }

    // Every bit of other is in the set (the empty set is in every set).
    constexpr bool contains(const Derived& other) const {
        return (m_rawValue & other.rawValue()) == other.rawValue();
    }
    constexpr bool isSubset(const Derived& of) const { return of.contains(derived()); }
    constexpr bool isSuperset(const Derived& of) const { return contains(of); }

    constexpr void insert(const Derived& other) { m_rawValue |= other.rawValue(); }
    constexpr void remove(const Derived& other) { m_rawValue &= static_cast<Raw>(~other.rawValue()); }

    friend constexpr Derived operator|(const Derived& a, const Derived& b) {
        return Derived(static_cast<Raw>(a.rawValue() | b.rawValue()));
    }
    friend constexpr Derived operator&(const Derived& a, const Derived& b) {
        return Derived(static_cast<Raw>(a.rawValue() & b.rawValue()));
    }
    friend constexpr Derived operator^(const Derived& a, const Derived& b) {
        return Derived(static_cast<Raw>(a.rawValue() ^ b.rawValue()));
    }
    // The bits of a that are not in b.
    friend constexpr Derived operator-(const Derived& a, const Derived& b) {
        return Derived(static_cast<Raw>(a.rawValue() & ~b.rawValue()));
    }
    constexpr Derived& operator|=(const Derived& other) { return assign(derived() | other); }
    constexpr Derived& operator&=(const Derived& other) { return assign(derived() & other); }
    constexpr Derived& operator^=(const Derived& other) { return assign(derived() ^ other); }
    constexpr Derived& operator-=(const Derived& other) { return assign(derived() - other); }

    friend constexpr bool operator==(const Derived& a, const Derived& b) {
        return a.rawValue() == b.rawValue();
    }

private:
    constexpr const Derived& derived() const { return static_cast<const Derived&>(*this); }
    constexpr Derived& assign(const Derived& value) {
        m_rawValue = value.rawValue();
        return static_cast<Derived&>(*this);
    }

    Raw m_rawValue = 0;
};

} // namespace tovra
