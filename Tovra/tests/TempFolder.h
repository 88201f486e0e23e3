#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace tovra::test {

// A fresh folder under the system's temporary folder, removed with everything in it at the end.
class TempFolder {
public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "tovra-test-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        m_path = pattern;
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& path() const { return m_path; }
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }

    // Writes bytes to the file at relative path name, making its folders.
    std::string write(const std::string& name, const std::string& bytes) const {
        const std::filesystem::path file = *this / name;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << bytes;
        return file.string();
    }

private:
    std::string m_path;
};

// Reads a whole file; empty when it cannot be read. Sized from the file first, so that large files are read
// in one piece instead of through a doubling buffer; whatever follows that size (a file that grew, or one
// such as those of /proc that tells no size) is read on.
inline std::string readFile(const std::string& path) {
    std::ifstream stream(path, std::ios::binary | std::ios::ate);
    if (!stream)
        return {};
    std::string bytes;
    const auto size = stream.tellg();
    stream.seekg(0);
    if (size > 0) {
        bytes.resize(static_cast<std::size_t>(size));
        stream.read(bytes.data(), size);
        bytes.resize(static_cast<std::size_t>(stream.gcount()));
    }
    if (stream) {
        std::ostringstream rest;
        rest << stream.rdbuf();
        bytes += std::move(rest).str();
    }
    return bytes;
}

} // namespace tovra::test
