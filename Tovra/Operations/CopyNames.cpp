/*
 * Finds a free name beside an existing file by adding a suffix between its base and its extension.
 * The split only works on the text, while the search asks the file system about one candidate
 * after another and stops at the first that doesn't exist.
 */
#include "Tovra/Operations/CopyNames.h"

#include "Platform/Text/Ascii.h"
#include "TovraApi/FileModel/FileSystem.h"
#include "TovraApi/Util/Threads.h"

#include <vector>

namespace tovra {

namespace {

// Ignores case, so "A.TAR.GZ" splits into "A" and ".TAR.GZ".
bool isTar(std::string_view part) {
    return platform::text::equalsIgnoringAsciiCase(part, "tar");
}

} // namespace

std::pair<std::string, std::string> splitNameAndExtension(std::string_view name) {
    const auto leading = name.find_first_not_of('.');
    if (leading == std::string_view::npos)
        return {std::string(name), {}};
    const auto rest = name.substr(leading);
    // Past this test no part between dots is empty, so below an empty extension or base means "not
    // set yet".
    if (rest.ends_with('.') || rest.find("..") != std::string_view::npos)
        return {std::string(name), {}};

    std::vector<std::string_view> parts;
    for (std::size_t start = 0;;) {
        const auto dot = rest.find('.', start);
        parts.push_back(
            rest.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
        if (dot == std::string_view::npos)
            break;
        start = dot + 1;
    }
    if (parts.size() == 1)
        return {std::string(name), {}};

    std::string base, extension;
    // From the last part to the first: "a.b.tar.gz" sets "gz", then "tar.gz", then base "b", then
    // "a.b". A "tar" further left, once base is set, stays in the base.
    for (auto part = parts.rbegin(); part != parts.rend(); ++part) {
        if (extension.empty())
            extension = std::string(*part);
        else if (base.empty() && isTar(*part))
            extension = std::string(*part) + "." + extension;
        else if (base.empty())
            base = std::string(*part);
        else
            base = std::string(*part) + "." + base;
    }
    return {std::string(name.substr(0, leading)) + base, "." + extension};
}

std::optional<File> inventCopyName(const File& file, bool isCopy, bool splitExtension) {
    assertFileAccessAllowed();
    // Tested before the folder, so a missing file is returned even when it has no parent.
    if (!file.exists())
        return file;
    const auto folder = file.parent();
    if (!folder)
        return std::nullopt;
    const auto name = file.path().name();
    auto [base, extension] = splitExtension ? splitNameAndExtension(name) : std::pair{name, std::string()};

    const auto free = [&](const std::string& candidateName) -> std::optional<File> {
        auto candidate = folder->fileSystem()->get(folder->path().appendingComponent(candidateName));
        if (candidate.exists())
            return std::nullopt;
        return candidate;
    };
    if (isCopy) {
        if (auto found = free(base + " (Copy)" + extension))
            return found;
    }
    // Starts at 2 because the unnumbered name counts as the first: "a.txt" gives "a 2.txt", or "a
    // (Copy 2).txt" after "a (Copy).txt".
    for (int number = 2; number <= 999; ++number) {
        const auto suffix = isCopy ? " (Copy " + std::to_string(number) + ")" : " " + std::to_string(number);
        if (auto found = free(base + suffix + extension))
            return found;
    }
    return std::nullopt;
}

} // namespace tovra
