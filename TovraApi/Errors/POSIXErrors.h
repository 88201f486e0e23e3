#pragma once

#include "TovraApi/Errors/TovraError.h"

#include <cerrno>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

// The POSIX error catalogue: one message per error name, keyed by Linux's errno values.
//
// The messages are Tovra's own and differ in places from glibc's strerror() (ENXIO reads "Device not
// configured" where glibc says "No such device or address"); where Tovra has no wording of its own they
// read as glibc's. A number without an entry is described as "POSIX Error <n>" by
// TovraError::posixRaw().
namespace tovra::POSIXErrors {

struct Entry {
    std::int32_t number;
    std::string_view name;
    std::string_view message;
};

namespace Internal {

// Every name glibc defines for Linux, in the order of their numbers. Aliases (EWOULDBLOCK, EDEADLOCK,
// ENOTSUP) share their number's message. Names that Linux has no number for have no entry.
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
    {EAGAIN, "EAGAIN", "Resource is temporarily unavailable"},
    {EWOULDBLOCK, "EWOULDBLOCK", "Resource is temporarily unavailable"},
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
    {EDEADLK, "EDEADLK", "Resource deadlock avoided"},
    {EDEADLOCK, "EDEADLOCK", "Resource deadlock avoided"},
    {ENAMETOOLONG, "ENAMETOOLONG", "File name is too long"},
    {ENOLCK, "ENOLCK", "No locks available"},
    {ENOSYS, "ENOSYS", "Function is not implemented"},
    {ENOTEMPTY, "ENOTEMPTY", "Directory not empty"},
    {ELOOP, "ELOOP", "Too many levels of symbolic links"},
    {ENOMSG, "ENOMSG", "No message of desired type"},
    {EIDRM, "EIDRM", "Identifier removed"},
    {ECHRNG, "ECHRNG", "Channel number out of range"},
    {EL2NSYNC, "EL2NSYNC", "Level 2 not synchronized"},
    {EL3HLT, "EL3HLT", "Level 3 halted"},
    {EL3RST, "EL3RST", "Level 3 reset"},
    {ELNRNG, "ELNRNG", "Link number out of range"},
    {EUNATCH, "EUNATCH", "Protocol driver not attached"},
    {ENOCSI, "ENOCSI", "No CSI structure available"},
    {EL2HLT, "EL2HLT", "Level 2 halted"},
    {EBADE, "EBADE", "Invalid exchange"},
    {EBADR, "EBADR", "Invalid request descriptor"},
    {EXFULL, "EXFULL", "Exchange full"},
    {ENOANO, "ENOANO", "No anode"},
    {EBADRQC, "EBADRQC", "Invalid request code"},
    {EBADSLT, "EBADSLT", "Invalid slot"},
    {EBFONT, "EBFONT", "Bad font file format"},
    {ENOSTR, "ENOSTR", "Not a stream"},
    {ENODATA, "ENODATA", "No data available"},
    {ETIME, "ETIME", "Stream ioctl timeout"},
    {ENOSR, "ENOSR", "No stream resources"},
    {ENONET, "ENONET", "Machine is not on the network"},
    {ENOPKG, "ENOPKG", "Package not installed"},
    {EREMOTE, "EREMOTE", "Too many levels of remote in path"},
    {ENOLINK, "ENOLINK", "No link"},
    {EADV, "EADV", "Advertise error"},
    {ESRMNT, "ESRMNT", "Srmount error"},
    {ECOMM, "ECOMM", "Communication error on send"},
    {EPROTO, "EPROTO", "Protocol error"},
    {EMULTIHOP, "EMULTIHOP", "Multi-hop"},
    {EDOTDOT, "EDOTDOT", "RFS specific error"},
    {EBADMSG, "EBADMSG", "Bad message"},
    {EOVERFLOW, "EOVERFLOW", "Value too large to be stored in data type"},
    {ENOTUNIQ, "ENOTUNIQ", "Name not unique on network"},
    {EBADFD, "EBADFD", "File descriptor in bad state"},
    {EREMCHG, "EREMCHG", "Remote address changed"},
    {ELIBACC, "ELIBACC", "Can not access a needed shared library"},
    {ELIBBAD, "ELIBBAD", "Accessing a corrupted shared library"},
    {ELIBSCN, "ELIBSCN", ".lib section in a.out corrupted"},
    {ELIBMAX, "ELIBMAX", "Attempting to link in too many shared libraries"},
    {ELIBEXEC, "ELIBEXEC", "Cannot exec a shared library directly"},
    {EILSEQ, "EILSEQ", "Illegal byte sequence"},
    {ERESTART, "ERESTART", "Interrupted system call should be restarted"},
    {ESTRPIPE, "ESTRPIPE", "Streams pipe error"},
    {EUSERS, "EUSERS", "Too many users"},
    {ENOTSOCK, "ENOTSOCK", "Socket operation on non-socket"},
    {EDESTADDRREQ, "EDESTADDRREQ", "Destination address is required"},
    {EMSGSIZE, "EMSGSIZE", "Message is too long"},
    {EPROTOTYPE, "EPROTOTYPE", "Wrong protocol type for socket"},
    {ENOPROTOOPT, "ENOPROTOOPT", "Protocol is not available"},
    {EPROTONOSUPPORT, "EPROTONOSUPPORT", "Protocol is not supported"},
    {ESOCKTNOSUPPORT, "ESOCKTNOSUPPORT", "Socket type is not supported"},
    {EOPNOTSUPP, "EOPNOTSUPP", "Operation is not supported"},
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
    {EHOSTDOWN, "EHOSTDOWN", "Host is down"},
    {EHOSTUNREACH, "EHOSTUNREACH", "No route to host"},
    {EALREADY, "EALREADY", "Operation is already in progress"},
    {EINPROGRESS, "EINPROGRESS", "Operation is in progress"},
    {ESTALE, "ESTALE", "Stale NFS file handle"},
    {EUCLEAN, "EUCLEAN", "Structure needs cleaning"},
    {ENOTNAM, "ENOTNAM", "Not a XENIX named type file"},
    {ENAVAIL, "ENAVAIL", "No XENIX semaphores available"},
    {EISNAM, "EISNAM", "Is a named type file"},
    {EREMOTEIO, "EREMOTEIO", "Remote I/O error"},
    {EDQUOT, "EDQUOT", "Disk quota has exceeded"},
    {ENOMEDIUM, "ENOMEDIUM", "No medium found"},
    {EMEDIUMTYPE, "EMEDIUMTYPE", "Wrong medium type"},
    {ECANCELED, "ECANCELED", "Operation was canceled"},
    {ENOKEY, "ENOKEY", "Required key not available"},
    {EKEYEXPIRED, "EKEYEXPIRED", "Key has expired"},
    {EKEYREVOKED, "EKEYREVOKED", "Key has been revoked"},
    {EKEYREJECTED, "EKEYREJECTED", "Key was rejected by service"},
    {EOWNERDEAD, "EOWNERDEAD", "Previous owner died"},
    {ENOTRECOVERABLE, "ENOTRECOVERABLE", "State not recoverable"},
    {ERFKILL, "ERFKILL", "Operation not possible due to RF-kill"},
    {EHWPOISON, "EHWPOISON", "Memory page has hardware error"},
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

// A missing extended attribute. Linux reports it as ENODATA, whose catalogue text ("No data
// available") does not say what is missing; code that knows the meaning throws this instead: kind
// "posix", code ENODATA, "Attribute not found".
const TovraError& attributeNotFound();

// The constant of an <errno.h> name that has a catalogue entry: POSIXErrors::of<ENOENT>().
// Made once on first use; of<EWOULDBLOCK>() and of<EAGAIN>() are the same constant.
template <std::int32_t Number> const TovraError& of() {
    static_assert(Internal::hasEntry(Number), "this error number has no catalogue entry");
    static const TovraError error = TovraError::posix(Number);
    return error;
}

} // namespace tovra::POSIXErrors
