// A program over TovraApiCore alone (see TovraApi/CMakeLists.txt): it links every object of the library
// without Qt, and checks a few answers so that a broken link shows as well as a missing one.
#include "TovraApi/Errors/POSIXErrors.h"
#include "TovraApi/FileModel/FileUrl.h"
#include "TovraApi/FileModel/Path.h"

#include <cerrno>
#include <cstdio>

int main() {
    using namespace tovra;
    int failures = 0;
    const auto check = [&](bool passed, const char* what) {
        if (!passed) {
            std::fprintf(stderr, "TovraApiCore: %s\n", what);
            ++failures;
        }
    };
    const Path path = Path::get("/home/user/notes.txt");
    check(path.name() == "notes.txt", "a path's name");
    check(path.parent().rawValue() == "/home/user", "a path's parent");
    check(FileUrl::fromPath("/a b").text() == "file:///a%20b", "a file URL");
    check(POSIXErrors::of<ENOENT>().description() == "No such file or directory", "an error text");
    return failures == 0 ? 0 : 1;
}
