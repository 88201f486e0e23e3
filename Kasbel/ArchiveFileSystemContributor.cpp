/*
 * Decides by file name alone whether a file is offered as an archive, and opens the accepted ones.
 * The offer and the displayed name share one lookup in a fixed extension table, so they cannot
 * disagree; the content is first read in open.
 */
#include "Kasbel/ArchiveFileSystemContributor.h"

#include "Kasbel/ArchiveFileSystem.h"
#include "Platform/Text/Ascii.h"

namespace kasbel {

namespace {

// Null means the extension is not listed; otherwise the pointer goes into the static table and
// stays valid. "X.TAR.GZ" is found as "tar.gz", so table keys must be lower case.
const std::string* formatOf(const tovra::File& file) {
    const auto& table = ArchiveFileSystemContributor::formats();
    const auto found = table.find(platform::text::asciiLowered(file.path().pathExtension()));
    return found == table.end() ? nullptr : &found->second;
}

} // namespace

const std::map<std::string, std::string>& ArchiveFileSystemContributor::formats() {
    static const std::map<std::string, std::string> table{
        {"7z", "7-Zip Archive"},        {"tar", "Tar Archive"},
        {"tar.gz", "Tar.gz Archive"},   {"tgz", "Tar.gz Archive"},
        {"tar.bz2", "Tar.bz2 Archive"}, {"rar", "Rar Archive"},
        {"xar", "Xar Archive"},         {"safariextz", "Safari Extension"},
        {"cab", "Cabinet Archive"},     {"shar", "Shell Archive"},
        {"run", "Shell Archive"},       {"lzh", "LHA Archive"},
        {"lha", "LHA Archive"},         {"cpio", "Copy Input/Output Image"},
        {"iso", "ISO Image"},           {"rpm", "RPM Package"},
        {"ar", "Ar Package"},           {"a", "Static Library"},
        {"zip", "Zip Archive"},
    };
    return table;
}

bool ArchiveFileSystemContributor::canOpen(const tovra::File& file) {
    return formatOf(file) != nullptr;
}

std::string ArchiveFileSystemContributor::formatName(const tovra::File& file) {
    const auto* format = formatOf(file);
    return format ? *format : kGenericFormatName;
}

// The tree is read from the local copy, while the original becomes the parent.
std::shared_ptr<tovra::FileSystem> ArchiveFileSystemContributor::open(const tovra::CachedFile& file) {
    return ArchiveFileSystem::make(file.original, file.local.path().rawValue());
}

} // namespace kasbel
