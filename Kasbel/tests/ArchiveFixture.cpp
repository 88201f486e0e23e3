/*
 * Writes the archives that the tests read, one entry after another through libarchive. Format and
 * filter are set first, then the file is opened, then each entry gives its header followed by its
 * data. Failures to open the file or to write a header are thrown as runtime errors.
 */
#include "Kasbel/tests/ArchiveFixture.h"

#include <archive.h>
#include <archive_entry.h>
#include <stdexcept>
#include <sys/stat.h>

namespace kasbel::test {

void writeArchive(const std::string& path, const std::vector<FixtureEntry>& entries, FixtureFormat format) {
    struct archive* writer = archive_write_new();
    if (format == FixtureFormat::zip) {
        archive_write_set_format_zip(writer);
    } else {
        archive_write_set_format_pax_restricted(writer);
        if (format == FixtureFormat::tarGz)
            archive_write_add_filter_gzip(writer);
        else if (format == FixtureFormat::tarBz2)
            archive_write_add_filter_bzip2(writer);
    }
    // Comes after the format and filter calls, because libarchive wants both chosen before the
    // output is opened.
    if (archive_write_open_filename(writer, path.c_str()) != ARCHIVE_OK)
        throw std::runtime_error(archive_error_string(writer));
    for (const auto& item : entries) {
        struct archive_entry* entry = archive_entry_new();
        archive_entry_copy_pathname(entry, item.name.c_str());
        // A fixed time, so that tests can compare it.
        archive_entry_set_mtime(entry, 1700000000, 0);
        switch (item.type) {
        case FixtureEntry::Type::file:
            archive_entry_set_filetype(entry, AE_IFREG);
            // The size has to be known before the header is written, since a tar header stores it
            // ahead of the data.
            archive_entry_set_size(entry, static_cast<la_int64_t>(item.data.size()));
            break;
        case FixtureEntry::Type::folder:
            archive_entry_set_filetype(entry, AE_IFDIR);
            break;
        case FixtureEntry::Type::symbolicLink:
            archive_entry_set_filetype(entry, AE_IFLNK);
            archive_entry_copy_symlink(entry, item.target.c_str());
            break;
        case FixtureEntry::Type::hardLink:
            // A hard link is a regular file entry with a target and no size, so it carries no
            // bytes.
            archive_entry_set_filetype(entry, AE_IFREG);
            archive_entry_copy_hardlink(entry, item.target.c_str());
            break;
        }
        archive_entry_set_perm(entry, item.permissions);
        // Warnings are let through; only results below ARCHIVE_WARN, meaning failed or fatal,
        // throw.
        if (archive_write_header(writer, entry) < ARCHIVE_WARN)
            throw std::runtime_error(std::string("writing ") + item.name + ": " +
                                     archive_error_string(writer));
        if (!item.data.empty())
            archive_write_data(writer, item.data.data(), item.data.size());
        archive_entry_free(entry);
    }
    // Closing writes the end of the archive, so the file is complete when this returns.
    archive_write_close(writer);
    archive_write_free(writer);
}

const char* extensionOf(FixtureFormat format) {
    switch (format) {
    case FixtureFormat::tar:
        return "tar";
    case FixtureFormat::tarGz:
        return "tar.gz";
    case FixtureFormat::tarBz2:
        return "tar.bz2";
    case FixtureFormat::zip:
        return "zip";
    }
    return "";
}

} // namespace kasbel::test
