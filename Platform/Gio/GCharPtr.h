#pragma once

#include <glib.h>
#include <string>
#include <utility>

namespace platform {

// Owns a string GLib allocated ("transfer full" gchar*) and frees it with g_free.
class GCharPtr {
public:
    GCharPtr() = default;
    explicit GCharPtr(gchar* text) : m_text(text) {}
    ~GCharPtr() { g_free(m_text); }
    GCharPtr(const GCharPtr&) = delete;
    GCharPtr& operator=(const GCharPtr&) = delete;
    GCharPtr(GCharPtr&& other) noexcept : m_text(std::exchange(other.m_text, nullptr)) {}
    GCharPtr& operator=(GCharPtr&& other) noexcept {
        std::swap(m_text, other.m_text);
        return *this;
    }

    const gchar* get() const { return m_text; }
    explicit operator bool() const { return m_text != nullptr; }
    // The bytes; empty for no string.
    std::string str() const { return m_text ? std::string(m_text) : std::string(); }

private:
    gchar* m_text = nullptr;
};

} // namespace platform
