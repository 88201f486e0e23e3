#include "TovraApi/Errors/POSIXErrors.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <set>
#include <string>

namespace tovra {
namespace {

struct NamedMessage {
    int number;
    const char* name;
    const char* message;
};

// Every name that Linux defines, with the system's own wording; numbers come from <errno.h>.
const NamedMessage linuxNames[] = {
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
    {EUSERS, "EUSERS", "Too many users"},
    {EDQUOT, "EDQUOT", "Disk quota has exceeded"},
    {ESTALE, "ESTALE", "Stale NFS file handle"},
    {EREMOTE, "EREMOTE", "Too many levels of remote in path"},
    {ENOLCK, "ENOLCK", "No locks available"},
    {ENOSYS, "ENOSYS", "Function is not implemented"},
    {EOVERFLOW, "EOVERFLOW", "Value too large to be stored in data type"},
    {ECANCELED, "ECANCELED", "Operation was canceled"},
    {EIDRM, "EIDRM", "Identifier removed"},
    {ENOMSG, "ENOMSG", "No message of desired type"},
    {EILSEQ, "EILSEQ", "Illegal byte sequence"},
    {EBADMSG, "EBADMSG", "Bad message"},
    {EMULTIHOP, "EMULTIHOP", "Multi-hop"},
    {ENODATA, "ENODATA", "No message available on stream"},
    {ENOLINK, "ENOLINK", "No link"},
    {ENOSR, "ENOSR", "No stream resources"},
    {ENOSTR, "ENOSTR", "Not a stream"},
    {EPROTO, "EPROTO", "Protocol error"},
    {ETIME, "ETIME", "Stream ioctl timeout"},
    {ENOTRECOVERABLE, "ENOTRECOVERABLE", "State not recoverable"},
    {EOWNERDEAD, "EOWNERDEAD", "Previous owner died"},
};

TEST(POSIXErrorsTest, EveryLinuxNameHasItsMessageUnderItsLinuxNumber) {
    for (const auto& named : linuxNames) {
        SCOPED_TRACE(named.name);
        const auto error = TovraError::posixRaw(named.number);
        EXPECT_EQ(error.kind(), "posix");
        EXPECT_EQ(error.code(), named.number);
        EXPECT_EQ(error.description(), named.message);
    }
    EXPECT_EQ(POSIXErrors::catalogue().size(), std::size(linuxNames));
}

TEST(POSIXErrorsTest, LinuxNumbersAreUsed) {
    EXPECT_EQ(POSIXErrors::of<ENOTEMPTY>(), TovraError("posix", 39, "Directory not empty"));
    EXPECT_EQ(POSIXErrors::of<ENOENT>(), TovraError("posix", 2, "No such file or directory"));
    EXPECT_TRUE(POSIXErrors::of<ENOENT>().equals(TovraError::posixRaw(2)));
    EXPECT_EQ(POSIXErrors::of<ENOTSUP>().code(), 95);
}

TEST(POSIXErrorsTest, WouldBlockIsAgain) {
    static_assert(EWOULDBLOCK == EAGAIN);
    EXPECT_EQ(&POSIXErrors::of<EWOULDBLOCK>(), &POSIXErrors::of<EAGAIN>());
    EXPECT_EQ(POSIXErrors::of<EWOULDBLOCK>().description(), "Resource is temporarily unavailable");
}

TEST(POSIXErrorsTest, OnlyAliasesShareANumber) {
    std::set<int> numbers;
    int shared = 0;
    for (const auto& entry : POSIXErrors::catalogue()) {
        if (!numbers.insert(entry.number).second)
            ++shared;
    }
    EXPECT_EQ(shared, 1); // EWOULDBLOCK and EAGAIN
}

TEST(POSIXErrorsTest, NamesLinuxLacksHaveNoEntry) {
    for (const std::string missing :
         {"EPROCLIM", "EBADRPC", "ERPCMISMATCH", "EPROGUNAVAIL", "EPROGMISMATCH", "EPROCUNAVAIL", "EFTYPE",
          "EAUTH", "ENEEDAUTH", "EPWROFF", "EDEVERR", "EBADEXEC", "EBADARCH", "ESHLIBVERS", "EBADMACHO",
          "ENOATTR", "ENOPOLICY", "EQFULL"}) {
        for (const auto& entry : POSIXErrors::catalogue())
            EXPECT_NE(entry.name, missing);
    }
    EXPECT_EQ(POSIXErrors::message(0), std::nullopt);
    EXPECT_EQ(POSIXErrors::message(-1), std::nullopt);
    EXPECT_EQ(POSIXErrors::message(44), std::nullopt); // ECHRNG: a Linux number with no name here
}

} // namespace
} // namespace tovra
