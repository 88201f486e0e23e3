/*
 * Checks how GIO errors become TovraErrors, first by calling translateGioError() on a table of
 * errors and then through TovraError::from() with the translator installed.
 */
#include "Tovra/FileSystems/GioErrors.h"

#include "TovraApi/Errors/GenericErrors.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

namespace tovra {
namespace {

TEST(GioErrorsTest, TranslatesGioAndGLibFileErrorsToPosix) {
    struct Case {
        // GLib numbers error codes per domain, so the same number can mean different things in two
        // domains and only the pair tells which error it is.
        GQuark domain;
        int code;
        TovraError expected;
    } const cases[] = {
        {G_IO_ERROR, G_IO_ERROR_NOT_FOUND, TovraError::posix(ENOENT)},
        {G_IO_ERROR, G_IO_ERROR_PERMISSION_DENIED, TovraError::posix(EACCES)},
        {G_IO_ERROR, G_IO_ERROR_EXISTS, TovraError::posix(EEXIST)},
        {G_IO_ERROR, G_IO_ERROR_NO_SPACE, TovraError::posix(ENOSPC)},
        {G_IO_ERROR, G_IO_ERROR_READ_ONLY, TovraError::posix(EROFS)},
        {G_IO_ERROR, G_IO_ERROR_NOT_SUPPORTED, TovraError::posix(ENOTSUP)},
        {G_FILE_ERROR, G_FILE_ERROR_NOENT, TovraError::posix(ENOENT)},
        {G_FILE_ERROR, G_FILE_ERROR_PERM, TovraError::posix(EPERM)},
        // Without a counterpart: EIO with what GIO said.
        {G_IO_ERROR, G_IO_ERROR_FAILED, TovraError("posix", EIO, "GIO said so")},
        {g_quark_from_static_string("other-domain"), 2, TovraError("posix", EIO, "GIO said so")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(translateGioError(GioError(c.domain, c.code, "GIO said so")), c.expected) << c.code;
    // An exception that is not a GioError gives nullopt, not EIO, which tells "not mine" apart
    // from "a GIO error without a counterpart".
    EXPECT_EQ(translateGioError(std::runtime_error("no GIO")), std::nullopt);

    installGioErrorTranslator();
    installGioErrorTranslator(); // once is enough; twice changes nothing
    EXPECT_EQ(TovraError::from(GioError(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "gone")),
              TovraError::posix(ENOENT));
    // With the translator installed, a foreign exception still ends as the unknown error.
    EXPECT_EQ(TovraError::from(std::runtime_error("no GIO")), GenericErrors::unknown());
}

} // namespace
} // namespace tovra
