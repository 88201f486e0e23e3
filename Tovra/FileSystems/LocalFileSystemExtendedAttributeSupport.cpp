/*
 * Works on extended attributes by path, and fetches lists and values in two steps: a call without
 * a buffer gives the size, a second call fills a buffer of just that size. Nothing holds the item
 * still between the two, so the second result is checked against the first. Names from callers go
 * through attributeName() before they reach the system.
 */
#include "Tovra/FileSystems/LocalFileSystemExtendedAttributeSupport.h"

#include "TovraApi/Errors/POSIXErrors.h"
#include "TovraApi/Util/Threads.h"

#include <cerrno>
#include <sys/xattr.h>

namespace tovra {

namespace {

// The POSIX error of the failed call; a missing attribute with the catalogue's wording for it.
[[noreturn]] void throwAttributeError(int error) {
    if (error == ENODATA)
        throw POSIXErrors::attributeNotFound();
    throw TovraError::posixRaw(error);
}

// The name as a C string; a zero byte inside would name another attribute.
std::string attributeName(std::string_view name) {
    if (name.find('\0') != std::string_view::npos)
        throw POSIXErrors::of<EINVAL>();
    return std::string(name);
}

constexpr std::string_view userNamespace = "user.";

} // namespace

std::vector<std::string> LocalFileSystemExtendedAttributeSupport::listAttributes(const Path& path,
                                                                                 const FileData&) {
    assertFileAccessAllowed();
    const auto file = path.fileSystemRepresentation();
    const ssize_t size = ::llistxattr(file.data(), nullptr, 0);
    if (size < 0)
        throw TovraError::fromErrno();
    // No attributes give size 0, and a single byte could hold only a terminator, so there is no
    // name to find.
    if (size <= 1)
        return {};
    std::vector<char> buffer(static_cast<std::size_t>(size));
    const ssize_t read = ::llistxattr(file.data(), buffer.data(), buffer.size());
    // ERANGE means that the list outgrew the buffer after it was measured.
    if (read < 0)
        throw errno == ERANGE ? POSIXErrors::of<EIO>() : TovraError::fromErrno();
    if (read != size)
        throw POSIXErrors::of<EIO>();

    std::vector<std::string> names;
    std::size_t start = 0;
    // Each name ends with a zero byte. For user.a followed by security.b, the zero at index 6
    // closes the first name, which is kept, and start moves to 7; the zero at 17 closes the
    // second, which is dropped.
    for (std::size_t i = 0; i < buffer.size(); ++i) {
        if (buffer[i] != '\0')
            continue;
        std::string_view name(buffer.data() + start, i - start);
        if (name.starts_with(userNamespace))
            names.emplace_back(name);
        start = i + 1;
    }
    return names;
}

std::vector<std::uint8_t> LocalFileSystemExtendedAttributeSupport::readAttribute(const Path& path,
                                                                                 const FileData&,
                                                                                 std::string_view name) {
    assertFileAccessAllowed();
    const auto file = path.fileSystemRepresentation();
    const std::string key = attributeName(name);
    const ssize_t size = ::lgetxattr(file.data(), key.c_str(), nullptr, 0);
    if (size < 0)
        throwAttributeError(errno);
    if (size == 0) // an empty value reads as no value
        throw POSIXErrors::attributeNotFound();
    // With the default limit, 268435455 bytes are still read and 268435456 are refused.
    if (size >= m_maxSize)
        throw POSIXErrors::of<ENOMEM>();
    std::vector<std::uint8_t> value(static_cast<std::size_t>(size));
    const ssize_t read = ::lgetxattr(file.data(), key.c_str(), value.data(), value.size());
    if (read < 0) {
        if (errno == ERANGE)
            throw POSIXErrors::of<EIO>();
        // An attribute removed since it was measured is reported like one that was never there.
        throwAttributeError(errno);
    }
    if (read != size)
        throw POSIXErrors::of<EIO>();
    return value;
}

void LocalFileSystemExtendedAttributeSupport::writeAttribute(const Path& path, const FileData&,
                                                             std::string_view name,
                                                             std::span<const std::uint8_t> value) {
    assertFileAccessAllowed();
    const std::string key = attributeName(name);
    // Flags of 0 create the attribute or replace its value. An empty value can be written, but
    // readAttribute() then reports the attribute as missing.
    if (::lsetxattr(path.fileSystemRepresentation().data(), key.c_str(), value.data(), value.size(), 0) != 0)
        throw TovraError::fromErrno();
}

void LocalFileSystemExtendedAttributeSupport::removeAttribute(const Path& path, const FileData&,
                                                              std::string_view name) {
    assertFileAccessAllowed();
    const std::string key = attributeName(name);
    if (::lremovexattr(path.fileSystemRepresentation().data(), key.c_str()) != 0)
        throwAttributeError(errno);
}

} // namespace tovra
