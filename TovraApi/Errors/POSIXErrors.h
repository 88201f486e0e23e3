#pragma once

#include "TovraError.h"

#include <cerrno>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

// The POSIX error catalogue: one message per error name, keyed by this platform's errno values.
//
// Names the platform does not define have no entry. A number without an entry is described as
// "POSIX Error <n>" by TovraError::posixRaw().
namespace tovra::POSIXErrors {

struct Entry {
    std::int32_t number;
    std::string_view name;
    std::string_view message;
};

namespace Internal {

// Names that share a number (EWOULDBLOCK and EAGAIN) share the message.
inline constexpr Entry catalogue[] = {
    {EPERM, "EPERM", "Operation not permitted"},
    {ENOENT, "ENOENT", "No such file or directory"},
    {ESRCH, "ESRCH", "No such process"},
    {EINTR, "EINTR", "Interrupted system call"},
    {EIO, "EIO", "Input/output error"},
    {ENXIO, "ENXIO", "Device not configured"},
    {E2BIG, "E2BIG", "Argument list is too long"},
    {ENOEXEC, "ENOEXEC", "Exec format error"},
    {EBADF, "EBADF", "Bad file descriptor"},
    {ECHILD, "ECHILD", "No child processes"},
    {EDEADLK, "EDEADLK", "Resource deadlock avoided"},
    {ENOMEM, "ENOMEM", "Can't allocate memory"},
    {EACCES, "EACCES", "Permission denied"},
    {EFAULT, "EFAULT", "Bad address"},
    {ENOTBLK, "ENOTBLK", "Block device is required"},
    {EBUSY, "EBUSY", "Device or resource is busy"},
    {EEXIST, "EEXIST", "File already exists"},
    {EXDEV, "EXDEV", "Cross-device link"},
    {ENODEV, "ENODEV", "Operation is not supported by device"},
    {ENOTDIR, "ENOTDIR", "Not a directory"},
    {EISDIR, "EISDIR", "Is a directory"},
    {EINVAL, "EINVAL", "Invalid argument"},
    {ENFILE, "ENFILE", "Too many open files in system"},
    {EMFILE, "EMFILE", "Too many open files"},
    {ENOTTY, "ENOTTY", "Inappropriate ioctl for device"},
    {ETXTBSY, "ETXTBSY", "Text file is busy"},
    {EFBIG, "EFBIG", "File too large"},
    {ENOSPC, "ENOSPC", "No space left on device"},
    {ESPIPE, "ESPIPE", "Illegal seek"},
    {EROFS, "EROFS", "Read-only file system"},
    {EMLINK, "EMLINK", "Too many links"},
    {EPIPE, "EPIPE", "Broken pipe"},
    {EDOM, "EDOM", "Numerical argument is out of domain"},
    {ERANGE, "ERANGE", "Result is too large"},
    {EWOULDBLOCK, "EWOULDBLOCK", "Resource is temporarily unavailable"},
    {EAGAIN, "EAGAIN", "Resource is temporarily unavailable"},
    {EINPROGRESS, "EINPROGRESS", "Operation is in progress"},
    {EALREADY, "EALREADY", "Operation is already in progress"},
    {ENOTSOCK, "ENOTSOCK", "Socket operation on non-socket"},
    {EDESTADDRREQ, "EDESTADDRREQ", "Destination address is required"},
    {EMSGSIZE, "EMSGSIZE", "Message is too long"},
    {EPROTOTYPE, "EPROTOTYPE", "Wrong protocol type for socket"},
    {ENOPROTOOPT, "ENOPROTOOPT", "Protocol is not available"},
    {EPROTONOSUPPORT, "EPROTONOSUPPORT", "Protocol is not supported"},
    {ESOCKTNOSUPPORT, "ESOCKTNOSUPPORT", "Socket type is not supported"},
    {ENOTSUP, "ENOTSUP", "Operation is not supported"},
    {EPFNOSUPPORT, "EPFNOSUPPORT", "Protocol family is not supported"},
    {EAFNOSUPPORT, "EAFNOSUPPORT", "Address family is not supported by protocol family"},
    {EADDRINUSE, "EADDRINUSE", "Address is already in use"},
    {EADDRNOTAVAIL, "EADDRNOTAVAIL", "Can't assign the requested address"},
    {ENETDOWN, "ENETDOWN", "Network is down"},
    {ENETUNREACH, "ENETUNREACH", "Network is unreachable"},
    {ENETRESET, "ENETRESET", "Network dropped connection on reset"},
    {ECONNABORTED, "ECONNABORTED", "Software caused connection abort"},
    {ECONNRESET, "ECONNRESET", "Connection was reset by peer"},
    {ENOBUFS, "ENOBUFS", "No buffer space available"},
    {EISCONN, "EISCONN", "Socket is already connected"},
    {ENOTCONN, "ENOTCONN", "Socket is not connected"},
    {ESHUTDOWN, "ESHUTDOWN", "Can't send after socket shutdown"},
    {ETOOMANYREFS, "ETOOMANYREFS", "Too many references: can't splice"},
    {ETIMEDOUT, "ETIMEDOUT", "Operation timed out"},
    {ECONNREFUSED, "ECONNREFUSED", "Connection refused"},
    {ELOOP, "ELOOP", "Too many levels of symbolic links"},
    {ENAMETOOLONG, "ENAMETOOLONG", "File name is too long"},
    {EHOSTDOWN, "EHOSTDOWN", "Host is down"},
    {EHOSTUNREACH, "EHOSTUNREACH", "No route to host"},
    {ENOTEMPTY, "ENOTEMPTY", "Directory not empty"},
#ifdef EPROCLIM
    {EPROCLIM, "EPROCLIM", "Too many processes"},
#endif
    {EUSERS, "EUSERS", "Too many users"},
    {EDQUOT, "EDQUOT", "Disk quota has exceeded"},
    {ESTALE, "ESTALE", "Stale NFS file handle"},
    {EREMOTE, "EREMOTE", "Too many levels of remote in path"},
#ifdef EBADRPC
    {EBADRPC, "EBADRPC", "RPC struct is bad"},
#endif
#ifdef ERPCMISMATCH
    {ERPCMISMATCH, "ERPCMISMATCH", "Wrong RPC version"},
#endif
#ifdef EPROGUNAVAIL
    {EPROGUNAVAIL, "EPROGUNAVAIL", "RPC prog. not available"},
#endif
#ifdef EPROGMISMATCH
    {EPROGMISMATCH, "EPROGMISMATCH", "Wrong program version"},
#endif
#ifdef EPROCUNAVAIL
    {EPROCUNAVAIL, "EPROCUNAVAIL", "Bad procedure for program"},
#endif
    {ENOLCK, "ENOLCK", "No locks available"},
    {ENOSYS, "ENOSYS", "Function is not implemented"},
#ifdef EFTYPE
    {EFTYPE, "EFTYPE", "Inappropriate file type or format"},
#endif
#ifdef EAUTH
    {EAUTH, "EAUTH", "Authentication error"},
#endif
#ifdef ENEEDAUTH
    {ENEEDAUTH, "ENEEDAUTH", "Authenticator is needed"},
#endif
#ifdef EPWROFF
    {EPWROFF, "EPWROFF", "Device power is off"},
#endif
#ifdef EDEVERR
    {EDEVERR, "EDEVERR", "Device error"},
#endif
    {EOVERFLOW, "EOVERFLOW", "Value too large to be stored in data type"},
#ifdef EBADEXEC
    {EBADEXEC, "EBADEXEC", "Bad executable"},
#endif
#ifdef EBADARCH
    {EBADARCH, "EBADARCH", "Bad CPU type in executable"},
#endif
#ifdef ESHLIBVERS
    {ESHLIBVERS, "ESHLIBVERS", "Shared library version mismatch"},
#endif
#ifdef EBADMACHO
    {EBADMACHO, "EBADMACHO", "Malformed Macho file"},
#endif
    {ECANCELED, "ECANCELED", "Operation was canceled"},
    {EIDRM, "EIDRM", "Identifier removed"},
    {ENOMSG, "ENOMSG", "No message of desired type"},
    {EILSEQ, "EILSEQ", "Illegal byte sequence"},
#ifdef ENOATTR
    {ENOATTR, "ENOATTR", "Attribute not found"},
#endif
    {EBADMSG, "EBADMSG", "Bad message"},
    {EMULTIHOP, "EMULTIHOP", "Multi-hop"},
    {ENODATA, "ENODATA", "No message available on stream"},
    {ENOLINK, "ENOLINK", "No link"},
    {ENOSR, "ENOSR", "No stream resources"},
    {ENOSTR, "ENOSTR", "Not a stream"},
    {EPROTO, "EPROTO", "Protocol error"},
    {ETIME, "ETIME", "Stream ioctl timeout"},
#ifdef ENOPOLICY
    {ENOPOLICY, "ENOPOLICY", "No such policy registered"},
#endif
    {ENOTRECOVERABLE, "ENOTRECOVERABLE", "State not recoverable"},
    {EOWNERDEAD, "EOWNERDEAD", "Previous owner died"},
#ifdef EQFULL
    {EQFULL, "EQFULL", "Interface output queue is full"},
#endif
};

constexpr bool hasEntry(std::int32_t number) {
    for (const auto& entry : catalogue) {
        if (entry.number == number)
            return true;
    }
    return false;
}

} // namespace Internal

inline std::span<const Entry> catalogue() {
    return Internal::catalogue;
}

// The catalogue's message for an errno value, or nothing when it has none.
std::optional<std::string_view> message(std::int32_t number);

// The constant of an <errno.h> name that has a catalogue entry: POSIXErrors::of<ENOENT>().
// Made once on first use; of<EWOULDBLOCK>() and of<EAGAIN>() are the same constant.
template <std::int32_t Number> const TovraError& of() {
    static_assert(Internal::hasEntry(Number), "this error number has no catalogue entry");
    static const TovraError error = TovraError::posix(Number);
    return error;
}

} // namespace tovra::POSIXErrors
