#pragma once

#include <archive.h>
#include <archive_entry.h>

namespace kasbel {

// libarchive, loaded with the first archive opened rather than with the plug-in: the program starts without
// it and the libraries it brings.
struct LibArchive {
    decltype(&::archive_entry_birthtime) archive_entry_birthtime;
    decltype(&::archive_entry_hardlink) archive_entry_hardlink;
    decltype(&::archive_entry_hardlink_utf8) archive_entry_hardlink_utf8;
    decltype(&::archive_entry_mode) archive_entry_mode;
    decltype(&::archive_entry_mtime) archive_entry_mtime;
    decltype(&::archive_entry_pathname) archive_entry_pathname;
    decltype(&::archive_entry_pathname_utf8) archive_entry_pathname_utf8;
    decltype(&::archive_entry_size) archive_entry_size;
    decltype(&::archive_entry_size_is_set) archive_entry_size_is_set;
    decltype(&::archive_entry_symlink) archive_entry_symlink;
    decltype(&::archive_entry_symlink_utf8) archive_entry_symlink_utf8;
    decltype(&::archive_errno) archive_errno;
    decltype(&::archive_error_string) archive_error_string;
    decltype(&::archive_filter_bytes) archive_filter_bytes;
    decltype(&::archive_filter_count) archive_filter_count;
    decltype(&::archive_read_close) archive_read_close;
    decltype(&::archive_read_data) archive_read_data;
    decltype(&::archive_read_free) archive_read_free;
    decltype(&::archive_read_new) archive_read_new;
    decltype(&::archive_read_next_header) archive_read_next_header;
    decltype(&::archive_read_open_filename) archive_read_open_filename;
    decltype(&::archive_read_support_filter_all) archive_read_support_filter_all;
    decltype(&::archive_read_support_format_all) archive_read_support_format_all;

    // Throws a TovraError (ELIBACC) when the library or one of its functions is missing.
    static const LibArchive& get();
};

} // namespace kasbel
