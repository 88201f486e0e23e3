#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace kasbel::test {

// One entry written into a fixture archive.
struct FixtureEntry {
    enum class Type { file, folder, symbolicLink, hardLink };

    std::string name;
    Type type = Type::file;
    std::string data;
    // A link's target text.
    std::string target;
    mode_t permissions = 0644;

    static FixtureEntry file(std::string name, std::string data, mode_t permissions = 0644) {
        return {std::move(name), Type::file, std::move(data), {}, permissions};
    }
    static FixtureEntry folder(std::string name) { return {std::move(name), Type::folder, {}, {}, 0755}; }
    static FixtureEntry link(std::string name, std::string target) {
        return {std::move(name), Type::symbolicLink, {}, std::move(target), 0777};
    }
    static FixtureEntry hardLink(std::string name, std::string target) {
        return {std::move(name), Type::hardLink, {}, std::move(target), 0644};
    }
};

enum class FixtureFormat { tar, tarGz, tarBz2, zip };

// Writes the entries in order with libarchive's writer; names are taken as bytes.
void writeArchive(const std::string& path, const std::vector<FixtureEntry>& entries,
                  FixtureFormat format = FixtureFormat::tar);

// The file name extension of a format ("tar", "tar.gz", "tar.bz2", "zip").
const char* extensionOf(FixtureFormat format);

} // namespace kasbel::test
