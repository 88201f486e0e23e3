// A program that records how it was started: its working folder, arguments and environment, byte for
// byte, into "<its own file>.record" (see SpawnRecord.h). Tests copy it under the name a route starts.
#include <cstdio>
#include <string>
#include <unistd.h>

extern char** environ;

namespace {

void field(std::string& out, const std::string& bytes) {
    out += std::to_string(bytes.size()) + ":" + bytes;
}

} // namespace

int main(int argc, char** argv) {
    char self[4096];
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self);
    char folder[4096];
    if (length <= 0 || length >= ssize_t(sizeof self) || !::getcwd(folder, sizeof folder))
        return 1;
    std::size_t variables = 0;
    while (environ && environ[variables])
        ++variables;
    std::string out = std::to_string(argc) + " " + std::to_string(variables) + "\n";
    field(out, folder);
    for (int i = 0; i < argc; ++i)
        field(out, argv[i]);
    for (std::size_t i = 0; i < variables; ++i)
        field(out, environ[i]);
    const std::string target = std::string(self, std::size_t(length)) + ".record";
    const std::string temporary = target + ".tmp";
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file)
        return 1;
    const bool written = std::fwrite(out.data(), 1, out.size(), file) == out.size();
    if (std::fclose(file) != 0 || !written)
        return 1;
    return std::rename(temporary.c_str(), target.c_str()) == 0 ? 0 : 1;
}
