/*
 * Keeps an optional value behind a single owning pointer, which is null exactly when there is no
 * value. Copies allocate a new T, so two boxes never share one, while moves only hand the pointer
 * over. Conversions from and to std::optional let it stand in for one in most expressions.
 */
#pragma once

#include <memory>
#include <optional>
#include <utility>

namespace tovra {

// An optional value kept on the heap: one pointer wide, for members that are rarely filled in values held
// by the hundred thousand (a FileInfo per listed entry). Reads and writes as std::optional does; a copy
// copies the value.
template <class T> class BoxedOptional {
public:
    using value_type = T;

    BoxedOptional() noexcept = default;
    BoxedOptional(std::nullopt_t) noexcept {}
    BoxedOptional(T value) : m_value(std::make_unique<T>(std::move(value))) {}
    BoxedOptional(const std::optional<T>& value) {
        if (value)
            m_value = std::make_unique<T>(*value);
    }
    BoxedOptional(std::optional<T>&& value) {
        if (value)
            m_value = std::make_unique<T>(std::move(*value));
    }
    BoxedOptional(const BoxedOptional& other)
        : m_value(other.m_value ? std::make_unique<T>(*other) : nullptr) {}
    // The source is left empty, unlike a moved-from std::optional, which still holds a moved-from
    // value.
    BoxedOptional(BoxedOptional&&) noexcept = default;
    ~BoxedOptional() = default;

    BoxedOptional& operator=(const BoxedOptional& other) {
        // Without this test, self-assignment would replace the value by a copy and leave
        // references to the old one dangling.
        if (this != &other) {
            if (other.m_value)
                emplace(*other);
            else
                reset();
        }
        return *this;
    }
    BoxedOptional& operator=(BoxedOptional&&) noexcept = default;
    BoxedOptional& operator=(std::nullopt_t) noexcept {
        reset();
        return *this;
    }

    template <class... Arguments> T& emplace(Arguments&&... arguments) {
        // The new value is built before the old one is freed, so a throwing constructor leaves the
        // old value in place, and arguments may refer to it. References to the old value end here,
        // even when one was already present.
        m_value = std::make_unique<T>(std::forward<Arguments>(arguments)...);
        return *m_value;
    }
    void reset() noexcept { m_value.reset(); }

    bool has_value() const noexcept { return m_value != nullptr; }
    explicit operator bool() const noexcept { return has_value(); }

    // Unchecked, as are the arrows: the box must hold a value, whereas value() throws when it is
    // empty.
    T& operator*() & { return *m_value; }
    const T& operator*() const& { return *m_value; }
    T* operator->() { return m_value.get(); }
    const T* operator->() const { return m_value.get(); }
    T& value() & {
        if (!m_value)
            throw std::bad_optional_access();
        return *m_value;
    }
    const T& value() const& {
        if (!m_value)
            throw std::bad_optional_access();
        return *m_value;
    }
    template <class U> T value_or(U&& fallback) const {
        // The fallback is converted to T only when the box is empty.
        return m_value ? *m_value : static_cast<T>(std::forward<U>(fallback));
    }

    operator std::optional<T>() const { return m_value ? std::optional<T>(*m_value) : std::nullopt; }

    friend bool operator==(const BoxedOptional& a, const BoxedOptional& b) {
        if (a.has_value() != b.has_value())
            return false;
        // Both sides agree on having a value here, so two empty boxes are equal and the values are
        // compared only when both exist.
        return !a.has_value() || *a == *b;
    }
    friend bool operator==(const BoxedOptional& a, std::nullopt_t) noexcept { return !a.has_value(); }
    // An empty box equals no T, not even a default-made one: empty against 0 is false.
    friend bool operator==(const BoxedOptional& a, const T& b) { return a.has_value() && *a == b; }

private:
    std::unique_ptr<T> m_value;
};

} // namespace tovra
