/*
 * Translates GLib errors, carried by GioError exceptions, into TovraErrors with POSIX numbers.
 * Once installed, translateGioError chooses a table by the error's domain, because the same code
 * number means different things in different domains. An error that neither table knows becomes
 * EIO and keeps its message.
 */
#include "Tovra/FileSystems/GioErrors.h"

#include <cerrno>
#include <gio/gio.h>
#include <mutex>

namespace tovra {

namespace {

// Codes without a case, such as the general G_IO_ERROR_FAILED, give nothing, which makes the
// caller keep GLib's message.
std::optional<int> errnoOfIoError(int code) {
    switch (code) {
    case G_IO_ERROR_NOT_FOUND:
        return ENOENT;
    case G_IO_ERROR_EXISTS:
        return EEXIST;
    case G_IO_ERROR_IS_DIRECTORY:
        return EISDIR;
    case G_IO_ERROR_NOT_DIRECTORY:
        return ENOTDIR;
    case G_IO_ERROR_NOT_EMPTY:
        return ENOTEMPTY;
    case G_IO_ERROR_FILENAME_TOO_LONG:
        return ENAMETOOLONG;
    case G_IO_ERROR_INVALID_FILENAME:
    case G_IO_ERROR_INVALID_ARGUMENT:
        return EINVAL;
    // GIO uses this code for too many symbolic links, hence ELOOP and not EMLINK.
    case G_IO_ERROR_TOO_MANY_LINKS:
        return ELOOP;
    case G_IO_ERROR_NO_SPACE:
        return ENOSPC;
    case G_IO_ERROR_PERMISSION_DENIED:
        return EACCES;
    case G_IO_ERROR_NOT_SUPPORTED:
        return ENOTSUP;
    case G_IO_ERROR_READ_ONLY:
        return EROFS;
    case G_IO_ERROR_TIMED_OUT:
        return ETIMEDOUT;
    case G_IO_ERROR_BUSY:
        return EBUSY;
    case G_IO_ERROR_WOULD_BLOCK:
        return EAGAIN;
    case G_IO_ERROR_TOO_MANY_OPEN_FILES:
        return EMFILE;
    case G_IO_ERROR_CANCELLED:
        return ECANCELED;
    case G_IO_ERROR_HOST_UNREACHABLE:
        return EHOSTUNREACH;
    case G_IO_ERROR_NETWORK_UNREACHABLE:
        return ENETUNREACH;
    case G_IO_ERROR_CONNECTION_REFUSED:
        return ECONNREFUSED;
    case G_IO_ERROR_NOT_CONNECTED:
        return ENOTCONN;
    // GLib gives G_IO_ERROR_CONNECTION_CLOSED the same value, so closed connections arrive here
    // too, and a separate case for it would not compile.
    case G_IO_ERROR_BROKEN_PIPE:
        return EPIPE;
    case G_IO_ERROR_ADDRESS_IN_USE:
        return EADDRINUSE;
    case G_IO_ERROR_MESSAGE_TOO_LARGE:
        return EMSGSIZE;
    case G_IO_ERROR_NO_SUCH_DEVICE:
        return ENODEV;
    default:
        return std::nullopt;
    }
}

// These codes are named after errno values, so the mapping is nearly one to one. G_FILE_ERROR_IO
// has no case, but the caller's fallback still gives EIO.
std::optional<int> errnoOfFileError(int code) {
    switch (code) {
    case G_FILE_ERROR_EXIST:
        return EEXIST;
    case G_FILE_ERROR_ISDIR:
        return EISDIR;
    case G_FILE_ERROR_ACCES:
        return EACCES;
    case G_FILE_ERROR_NAMETOOLONG:
        return ENAMETOOLONG;
    case G_FILE_ERROR_NOENT:
        return ENOENT;
    case G_FILE_ERROR_NOTDIR:
        return ENOTDIR;
    case G_FILE_ERROR_NXIO:
        return ENXIO;
    case G_FILE_ERROR_NODEV:
        return ENODEV;
    case G_FILE_ERROR_ROFS:
        return EROFS;
    case G_FILE_ERROR_TXTBSY:
        return ETXTBSY;
    case G_FILE_ERROR_LOOP:
        return ELOOP;
    case G_FILE_ERROR_NOSPC:
        return ENOSPC;
    case G_FILE_ERROR_NOMEM:
        return ENOMEM;
    case G_FILE_ERROR_MFILE:
        return EMFILE;
    case G_FILE_ERROR_NFILE:
        return ENFILE;
    case G_FILE_ERROR_BADF:
        return EBADF;
    case G_FILE_ERROR_INVAL:
        return EINVAL;
    case G_FILE_ERROR_PIPE:
        return EPIPE;
    case G_FILE_ERROR_AGAIN:
        return EAGAIN;
    case G_FILE_ERROR_INTR:
        return EINTR;
    case G_FILE_ERROR_PERM:
        return EPERM;
    case G_FILE_ERROR_NOSYS:
        return ENOSYS;
    default:
        return std::nullopt;
    }
}

} // namespace

// An empty result means that the exception is not a GioError; a GioError gets a translation
// whatever its domain.
std::optional<TovraError> translateGioError(const std::exception& error) {
    const auto* gioError = dynamic_cast<const GioError*>(&error);
    if (!gioError)
        return std::nullopt;
    std::optional<int> number;
    // The domains are quarks obtained at run time, so they are compared with if and cannot be
    // switch labels.
    if (gioError->domain() == G_IO_ERROR)
        number = errnoOfIoError(gioError->code());
    else if (gioError->domain() == G_FILE_ERROR)
        number = errnoOfFileError(gioError->code());
    // Only the number is passed on here, without GLib's text: G_IO_ERROR_NOT_FOUND becomes plain
    // ENOENT.
    if (number)
        return TovraError::posixRaw(*number);
    return TovraError("posix", EIO, gioError->what());
}

// May be called repeatedly or from several threads: the flag lets the translator be added once.
void installGioErrorTranslator() {
    static std::once_flag once;
    std::call_once(once, [] { TovraError::addTranslator(translateGioError); });
}

} // namespace tovra
