/*
 * Converts between a file and its location text. locationPath builds the text outwards through the
 * containers by recursion, and fileAtLocationText accepts a text only if it starts with the prefix
 * locationPath would write.
 */
#include "Tovra/FileSystems/FileLocation.h"

#include "TovraApi/FileModel/Path.h"

namespace tovra {

std::string locationName(const File& file) {
    const auto& fileSystem = file.fileSystem();
    if (fileSystem && file.path() == fileSystem->root().path()) {
        if (const auto container = containerFile(*fileSystem))
            return container->path().name();
    }
    return file.path().name();
}

std::string locationPath(const File& file) {
    const auto container = file.fileSystem() ? containerFile(*file.fileSystem()) : std::nullopt;
    if (!container)
        return file.path().rawValue();
    // The inner path keeps its own slash: /b.txt in /tmp/a.zip gives "/tmp/a.zip!//b.txt".
    return locationPath(*container) + "!/" + file.path().rawValue();
}

std::optional<File> fileAtLocationText(const File& folder, std::string_view text) {
    const auto container = folder.fileSystem() ? containerFile(*folder.fileSystem()) : std::nullopt;
    if (!container)
        return std::nullopt;
    const std::string prefix = locationPath(*container) + "!/";
    // The slash after the prefix is required, so "/tmp/a.zip!/b.txt" is not taken as a place in
    // the archive.
    if (!text.starts_with(prefix) || !text.substr(prefix.size()).starts_with('/'))
        return std::nullopt;
    return folder.fileSystem()->get(Path::get(text.substr(prefix.size())));
}

File resolveLocationText(const File& folder, std::string_view text) {
    if (auto file = fileAtLocationText(folder, text))
        return std::move(*file);
    return folder.resolveTypedText(text);
}

} // namespace tovra
