#pragma once

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <map>
#include <optional>
#include <ranges>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

// Small operations on collections, arrays, maps and bit sets. Elements are visited in the collection's
// order, and the predicate tests stop as soon as the answer is known.
namespace tovra {

template <std::ranges::input_range Collection> bool isNotEmpty(const Collection& collection) {
    return std::ranges::begin(collection) != std::ranges::end(collection);
}

template <std::ranges::input_range Collection, class Predicate>
bool any(const Collection& collection, Predicate&& predicate) {
    for (const auto& element : collection) {
        if (predicate(element))
            return true;
    }
    return false;
}

template <std::ranges::input_range Collection, class Predicate>
bool all(const Collection& collection, Predicate&& predicate) {
    for (const auto& element : collection) {
        if (!predicate(element))
            return false;
    }
    return true;
}

template <std::ranges::input_range Collection, class Predicate>
bool none(const Collection& collection, Predicate&& predicate) {
    return !any(collection, std::forward<Predicate>(predicate));
}

// (the elements that satisfy the predicate, those that do not), each in the collection's order.
template <std::ranges::input_range Collection, class Predicate>
auto partition(const Collection& collection, Predicate&& predicate) {
    using Element = std::ranges::range_value_t<Collection>;
    std::pair<std::vector<Element>, std::vector<Element>> parts;
    for (const auto& element : collection)
        (predicate(element) ? parts.first : parts.second).push_back(element);
    return parts;
}

template <std::ranges::input_range Collection, class Predicate>
std::int64_t count(const Collection& collection, Predicate&& predicate) {
    std::int64_t matching = 0;
    for (const auto& element : collection) {
        if (predicate(element))
            ++matching;
    }
    return matching;
}

template <class T> bool isValid(const std::vector<T>& array, std::int64_t index) {
    return index >= 0 && static_cast<std::uint64_t>(index) < array.size();
}

template <class T> std::optional<T> getOpt(const std::vector<T>& array, std::int64_t index) {
    if (!isValid(array, index))
        return std::nullopt;
    return array[static_cast<std::size_t>(index)];
}

// The array, or nothing when it is empty.
template <class T> std::optional<std::vector<T>> takeNotEmpty(std::vector<T> array) {
    if (array.empty())
        return std::nullopt;
    return array;
}

// The first count elements, all of them when there are fewer; none for a negative count.
template <class T> std::vector<T> take(const std::vector<T>& array, std::int64_t count) {
    const auto kept = static_cast<std::size_t>(std::clamp<std::int64_t>(count, 0, std::ssize(array)));
    return std::vector<T>(array.begin(), array.begin() + static_cast<std::ptrdiff_t>(kept));
}

// f gives a (key, value) pair per element; a later pair replaces an earlier one with the same key.
template <class T, class F> auto toMap(const std::vector<T>& array, F&& f) {
    using Pair = std::decay_t<std::invoke_result_t<F&, const T&>>;
    std::unordered_map<typename Pair::first_type, typename Pair::second_type> map;
    for (const auto& element : array) {
        auto [key, value] = f(element);
        map.insert_or_assign(std::move(key), std::move(value));
    }
    return map;
}

// Every key with the values f gave for it, in the order of the elements.
template <class T, class F> auto toMultiMap(const std::vector<T>& array, F&& f) {
    using Pair = std::decay_t<std::invoke_result_t<F&, const T&>>;
    std::unordered_map<typename Pair::first_type, std::vector<typename Pair::second_type>> map;
    for (const auto& element : array) {
        auto [key, value] = f(element);
        map[std::move(key)].push_back(std::move(value));
    }
    return map;
}

// The entries of left, then those of right: for a key in both, right's value wins.
template <class K, class V, class H, class E, class A>
std::unordered_map<K, V, H, E, A> operator+(std::unordered_map<K, V, H, E, A> left,
                                            const std::unordered_map<K, V, H, E, A>& right) {
    for (const auto& [key, value] : right)
        left.insert_or_assign(key, value);
    return left;
}

template <class K, class V, class C, class A>
std::map<K, V, C, A> operator+(std::map<K, V, C, A> left, const std::map<K, V, C, A>& right) {
    for (const auto& [key, value] : right)
        left.insert_or_assign(key, value);
    return left;
}

// Bit sets: any type with | and |= (the option sets of the API). "union" is a keyword in C++.
template <class Set>
requires requires(Set a, const Set& b) {
    a |= b;
}
Set unionWith(Set set, const Set& other, bool condition) {
    if (condition)
        set |= other;
    return set;
}

template <class Set>
requires requires(Set a, const Set& b) {
    a |= b;
}
void formUnion(Set& set, const Set& other, bool condition) {
    if (condition)
        set |= other;
}

} // namespace tovra
