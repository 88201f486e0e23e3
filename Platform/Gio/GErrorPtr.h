#pragma once

#include <glib.h>
#include <string>
#include <utility>

namespace platform {

// Owns a GError. Pass out() where a function reports its failure:
//     GErrorPtr error;
//     if (!g_file_trash(file, nullptr, error.out())) … error.message() …
class GErrorPtr {
public:
    GErrorPtr() = default;
    ~GErrorPtr() { reset(); }
    GErrorPtr(const GErrorPtr&) = delete;
    GErrorPtr& operator=(const GErrorPtr&) = delete;
    GErrorPtr(GErrorPtr&& other) noexcept : m_error(std::exchange(other.m_error, nullptr)) {}
    GErrorPtr& operator=(GErrorPtr&& other) noexcept {
        if (this != &other) {
            reset();
            m_error = std::exchange(other.m_error, nullptr);
        }
        return *this;
    }

    // Frees any error held, then gives the place a GLib function fills.
    GError** out() {
        reset();
        return &m_error;
    }

    GError* get() const { return m_error; }
    explicit operator bool() const { return m_error != nullptr; }
    bool matches(GQuark domain, int code) const { return g_error_matches(m_error, domain, code); }
    // The error's message; empty without an error.
    std::string message() const { return m_error && m_error->message ? m_error->message : std::string(); }

    void reset() {
        if (GError* error = std::exchange(m_error, nullptr))
            g_error_free(error);
    }

private:
    GError* m_error = nullptr;
};

} // namespace platform
