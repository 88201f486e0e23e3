#include "LocalFileSystem.h"

#include "TovraApi/Errors/POSIXErrors.h"
#include "TovraApi/Plugins/FrameworkGlobals.h"
#include "TovraApi/Plugins/TovraApplication.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace tovra {

namespace {

// A random (version 4) UUID in its standard upper-case text form.
std::string randomUuidText() {
    thread_local std::mt19937_64 generator{[] {
        std::random_device device;
        std::seed_seq seed{device(), device(), device(), device(), device(), device(), device(), device()};
        return std::mt19937_64(seed);
    }()};
    std::array<std::uint64_t, 2> uuid{generator(), generator()};
    uuid[0] = (uuid[0] & ~0xF000ULL) | 0x4000ULL;             // version 4
    uuid[1] = (uuid[1] & ~(0xC0ULL << 56)) | (0x80ULL << 56); // RFC 4122 variant
    char text[37];
    std::snprintf(text, sizeof text, "%08X-%04X-%04X-%04X-%012llX", static_cast<unsigned>(uuid[0] >> 32),
                  static_cast<unsigned>((uuid[0] >> 16) & 0xFFFF), static_cast<unsigned>(uuid[0] & 0xFFFF),
                  static_cast<unsigned>(uuid[1] >> 48),
                  static_cast<unsigned long long>(uuid[1] & 0xFFFFFFFFFFFFULL));
    return text;
}

// Makes a fresh name in the caches folder and lets create try it; a name that exists already is
// answered with EEXIST by the creation itself and another name is tried, so nothing can slip in between
// a check and the creation. create gives 0 or an errno value; so does this, with the path it made.
template <class Create>
int createUniquelyNamed(std::string_view prefix, std::string_view postfix, Create&& create, Path& path) {
    const Path folder = TovraApplication::cachesFolder();
    while (true) {
        std::string name(prefix);
        name += randomUuidText();
        name += postfix;
        path = folder.appendingComponent(name);
        const int error = create(path.fileSystemRepresentation().data());
        if (error != EEXIST)
            return error;
    }
}

} // namespace

File LocalFileSystem::createTempFile(std::string_view prefix, std::string_view postfix) {
    Path path = Path::root();
    const int error = createUniquelyNamed(
        prefix, postfix,
        [](const char* bytes) {
            const int descriptor = ::open(bytes, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            if (descriptor < 0)
                return errno;
            ::close(descriptor);
            return 0;
        },
        path);
    if (error != 0)
        throw POSIXErrors::of<EIO>();
    return localFileSystem()->get(path);
}

File LocalFileSystem::createTempDirectory(std::string_view prefix, std::string_view postfix) {
    Path path = Path::root();
    const int error = createUniquelyNamed(
        prefix, postfix, [](const char* bytes) { return ::mkdir(bytes, 0700) == 0 ? 0 : errno; }, path);
    if (error != 0)
        throw TovraError::posixRaw(error);
    return localFileSystem()->get(path);
}

} // namespace tovra
