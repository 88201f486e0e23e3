/*
 * Finds the folder of shipped files, verifies that it is complete and registers it with NodraFile.
 * The steps run in that order, so a folder that fails the check is never registered.
 */
#include "Tovra/Config/ResourceFolder.h"

#include "Tovra/Config/ThemeFile.h"
#include "TovraApi/Configuration/NodraFile.h"
#include "TovraApi/Errors/TovraError.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace tovra {

namespace {

// Starts from an ENOENT error and replaces its description with one that tells the user which item
// is missing and how to mend it.
[[noreturn]] void missing(const Path& folder, const std::string& what) {
    TovraError error = TovraError::posix(ENOENT);
    error.setDescription("Tovra's resource folder " + folder.rawValue() + " is missing or incomplete (" +
                         what + " not found). Reinstall Tovra, or set " +
                         ResourceFolder::environmentVariable + " to the folder");
    throw error;
}

bool isFile(const Path& path) {
    struct stat info {};
    return ::stat(path.fileSystemRepresentation().data(), &info) == 0 && S_ISREG(info.st_mode);
}

Path runningExecutable() {
    std::string buffer(PATH_MAX, '\0');
    const auto length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    // readlink() adds no terminator and cuts a long target silently, so a result that fills the
    // buffer is treated as failure.
    if (length <= 0 || std::size_t(length) >= buffer.size())
        throw TovraError::fromErrno();
    buffer.resize(std::size_t(length));
    return Path::get(buffer);
}

} // namespace

// For /usr/bin/tovra, the two parent() steps give /usr, and the answer is /usr/share/tovra. An
// override is taken without checking that it exists; check() does that.
Path ResourceFolder::locate(const Path& executable, std::optional<std::string_view> override) {
    if (override && !override->empty()) {
        if (const auto path = Path::parse(*override))
            return *path;
        // A relative folder counts from the working folder, as a shell user means it.
        char* current = ::getcwd(nullptr, 0);
        // getcwd() allocates the buffer, freed below; when it fails, the override is resolved
        // against the root.
        const Path folder = current ? Path::get(current).resolve(*override) : Path::root().resolve(*override);
        std::free(current);
        return folder;
    }
    return executable.parent().parent().appendingComponent("share").appendingComponent("tovra");
}

void ResourceFolder::check(const Path& folder) {
    for (const char* name : {"conf.nodra", "conf.default.nodra", "favorites.default.nodra"}) {
        if (!isFile(folder.appendingComponent(name)))
            missing(folder, name);
    }
    // One loadable theme is enough; the check asks only that the list is not empty.
    if (ThemeFile::loadShipped(folder.appendingComponent("Themes")).empty())
        missing(folder, "a theme in Themes");
}

// An unset variable is passed as none; a set but empty one has the same effect in locate().
Path ResourceFolder::setUp() {
    const char* variable = std::getenv(environmentVariable);
    const Path folder =
        locate(runningExecutable(), variable ? std::optional<std::string_view>(variable) : std::nullopt);
    check(folder);
    NodraFile::setResourceFolder(folder);
    return folder;
}

} // namespace tovra
