#pragma once

#include "TovraApi/Errors/TovraError.h"

#include <glib.h>
#include <optional>
#include <stdexcept>
#include <string>

namespace tovra {

// A failure GIO reported, thrown as it came: TovraError::from() turns it into a TovraError once
// installGioErrorTranslator() has run.
class GioError : public std::runtime_error {
public:
    GioError(GQuark domain, int code, const std::string& message)
        : std::runtime_error(message), m_domain(domain), m_code(code) {}
    // Copies what the GError says; error must not be null.
    explicit GioError(const GError* error) : GioError(error->domain, error->code, error->message) {}

    GQuark domain() const { return m_domain; }
    int code() const { return m_code; }

private:
    GQuark m_domain;
    int m_code;
};

// The POSIX error that stands for a GIO or GLib file error: NOT_FOUND is ENOENT, PERMISSION_DENIED is
// EACCES and so on; an error without a counterpart is EIO with GIO's message. Nothing for other
// exceptions.
std::optional<TovraError> translateGioError(const std::exception& error);

// Registers translateGioError with TovraError::addTranslator, once per process.
void installGioErrorTranslator();

} // namespace tovra
