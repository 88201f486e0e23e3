/*
 * Loads libarchive at run time and fills a table of function pointers, which callers use in place
 * of linked functions. The first call to get does the work and its outcome, success or failure, is
 * kept for the process. The table is handed out only when every function was found.
 */
#include "Kasbel/LibArchive.h"

#include "TovraApi/Errors/TovraError.h"

#include <cerrno>
#include <dlfcn.h>

namespace kasbel {

const LibArchive& LibArchive::get() {
    // Static initialization runs once even when threads arrive together. A null result is kept
    // too, so later calls throw without trying to load again.
    static const LibArchive* library = [] {
        // RTLD_NOW makes unresolved symbols fail here rather than at a later call; RTLD_LOCAL
        // keeps the library's symbols from resolving those of libraries loaded afterwards.
        void* handle = ::dlopen("libarchive.so.13", RTLD_NOW | RTLD_LOCAL);
        if (!handle)
            return static_cast<LibArchive*>(nullptr);
        // Function is deduced from the member, so the cast takes the signature from libarchive's
        // header. The compiler cannot check that the name string matches the member.
        const auto symbol = [&]<class Function>(Function& function, const char* name) {
            function = reinterpret_cast<Function>(::dlsym(handle, name));
            return function != nullptr;
        };
        auto* loaded = new LibArchive; // kept for the process, as the library is
        // The chain stops at the first missing function. A member added to the struct needs its
        // line here, or its pointer stays uninitialized.
        if (symbol(loaded->archive_entry_birthtime, "archive_entry_birthtime") &&
            symbol(loaded->archive_entry_hardlink, "archive_entry_hardlink") &&
            symbol(loaded->archive_entry_hardlink_utf8, "archive_entry_hardlink_utf8") &&
            symbol(loaded->archive_entry_mode, "archive_entry_mode") &&
            symbol(loaded->archive_entry_mtime, "archive_entry_mtime") &&
            symbol(loaded->archive_entry_pathname, "archive_entry_pathname") &&
            symbol(loaded->archive_entry_pathname_utf8, "archive_entry_pathname_utf8") &&
            symbol(loaded->archive_entry_size, "archive_entry_size") &&
            symbol(loaded->archive_entry_size_is_set, "archive_entry_size_is_set") &&
            symbol(loaded->archive_entry_symlink, "archive_entry_symlink") &&
            symbol(loaded->archive_entry_symlink_utf8, "archive_entry_symlink_utf8") &&
            symbol(loaded->archive_errno, "archive_errno") &&
            symbol(loaded->archive_error_string, "archive_error_string") &&
            symbol(loaded->archive_filter_bytes, "archive_filter_bytes") &&
            symbol(loaded->archive_filter_count, "archive_filter_count") &&
            symbol(loaded->archive_read_close, "archive_read_close") &&
            symbol(loaded->archive_read_data, "archive_read_data") &&
            symbol(loaded->archive_read_free, "archive_read_free") &&
            symbol(loaded->archive_read_new, "archive_read_new") &&
            symbol(loaded->archive_read_next_header, "archive_read_next_header") &&
            symbol(loaded->archive_read_open_filename, "archive_read_open_filename") &&
            symbol(loaded->archive_read_support_filter_all, "archive_read_support_filter_all") &&
            symbol(loaded->archive_read_support_format_all, "archive_read_support_format_all"))
            return loaded;
        delete loaded;
        // The cast gives all returns of the lambda the same type, which deduction requires.
        return static_cast<LibArchive*>(nullptr);
    }();
    if (!library) {
        auto error = tovra::TovraError::posixRaw(ELIBACC);
        error.setDescription("Archives need libarchive (libarchive.so.13), which cannot be loaded");
        throw error;
    }
    return *library;
}

} // namespace kasbel
