/*
 * Pins down the error value that the API reports: a kind, a code and a description, which together
 * decide equality and make up the text of what(). Foreign exceptions enter through
 * TovraError::from, which keeps its own type as it is, maps errno-based system errors to the posix
 * kind, asks registered translators, and otherwise logs the error and gives the generic unknown.
 * The last tests cover errors made from plain numbers or from errno, and attempt, which turns a
 * throw into a returned value.
 */
#include "TovraApi/Errors/TovraError.h"

#include "Platform/Log/Log.h"
#include "TovraApi/Errors/GenericErrors.h"
#include "TovraApi/Errors/POSIXErrors.h"

#include <cerrno>
#include <filesystem>
#include <future>
#include <gtest/gtest.h>
#include <stdexcept>
#include <system_error>

namespace tovra {
namespace {

TEST(TovraErrorTest, LocalizedDescriptionShowsKindCodeAndDescription) {
    struct Case {
        TovraError error;
        std::string expected;
    };
    const Case cases[] = {
        {TovraError("posix", 2, "No such file or directory"),
         "TovraError(posix:2): No such file or directory"},
        {TovraError("archive", -5, "Broken header"), "TovraError(archive:-5): Broken header"},
        {GenericErrors::unsupported(), "TovraError(generic:2): Operation is not supported"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.error.localizedDescription(), c.expected);
        EXPECT_STREQ(c.error.what(), c.expected.c_str());
    }
}

TEST(TovraErrorTest, SettersChangeTheFieldsAndTheText) {
    TovraError error("posix", 2, "No such file or directory");
    error.setKind("vfs");
    error.setCode(7);
    error.setDescription("Gone");
    EXPECT_EQ(error, TovraError("vfs", 7, "Gone"));
    // what() must follow the setters, so text built once in the constructor would fail here.
    EXPECT_STREQ(error.what(), "TovraError(vfs:7): Gone");
}

TEST(TovraErrorTest, GenericConstants) {
    EXPECT_EQ(GenericErrors::unknown(), TovraError("generic", 1, "Unknown error occurred"));
    EXPECT_EQ(GenericErrors::unsupported(), TovraError("generic", 2, "Operation is not supported"));
    EXPECT_EQ(GenericErrors::interrupted(), TovraError("generic", 3, "Operation was interrupted"));
}

TEST(TovraErrorTest, EqualityNeedsAllThreeFields) {
    const TovraError error("posix", 2, "No such file or directory");
    EXPECT_NE(error, TovraError("posix", 2, "Missing"));
    EXPECT_NE(error, TovraError("posix", 3, "No such file or directory"));
    EXPECT_NE(error, TovraError("other", 2, "No such file or directory"));

    // equals also takes errors of other types and exception pointers. Only a TovraError with the
    // same three fields matches: a runtime_error with the same message, a thrown int and a null
    // pointer all compare unequal.
    EXPECT_TRUE(GenericErrors::interrupted().equals(TovraError("generic", 3, "Operation was interrupted")));
    EXPECT_FALSE(error.equals(std::runtime_error("No such file or directory")));
    EXPECT_TRUE(error.equals(std::make_exception_ptr(TovraError::posixRaw(2))));
    EXPECT_FALSE(error.equals(std::make_exception_ptr(42)));
    EXPECT_FALSE(error.equals(std::exception_ptr()));
}

TEST(TovraErrorTest, FromKeepsTovraErrorsUnchanged) {
    const TovraError custom("archive", 77, "Unsupported compression");
    EXPECT_EQ(TovraError::from(custom), custom);
    EXPECT_EQ(TovraError::from(std::make_exception_ptr(custom)), custom);
    EXPECT_EQ(TovraError::from(std::make_exception_ptr(GenericErrors::interrupted())),
              GenericErrors::interrupted());
}

TEST(TovraErrorTest, FromTranslatesSystemErrorsByErrno) {
    EXPECT_EQ(TovraError::from(std::system_error(EACCES, std::generic_category())),
              POSIXErrors::of<EACCES>());
    // The system category is accepted like the generic one, as on POSIX platforms both carry errno
    // values; 39 is ENOTEMPTY in Linux's numbering.
    const auto notEmpty = std::make_exception_ptr(std::system_error(ENOTEMPTY, std::system_category()));
    EXPECT_EQ(TovraError::from(notEmpty), TovraError("posix", 39, "Directory not empty"));
    // filesystem_error derives from std::system_error, so its code takes the same route without a
    // case of its own.
    const std::filesystem::filesystem_error fsError(
        "remove", std::make_error_code(std::errc::no_such_file_or_directory));
    EXPECT_EQ(TovraError::from(fsError), POSIXErrors::of<ENOENT>());
}

TEST(TovraErrorTest, FromGivesUnknownForWhatItCannotClassifyAndLogsTheOriginal) {
    // The capture has to exist before the conversion, because the original message survives only
    // in the log once the result is the generic unknown.
    platform::ScopedLogCapture capture;
    EXPECT_EQ(TovraError::from(std::runtime_error("disk on fire")), GenericErrors::unknown());
    EXPECT_TRUE(capture.sink().contains("Unclassified error: disk on fire"));
    // An int is not a std::exception and has no message to read, yet the conversion must still
    // give a value and not throw.
    EXPECT_EQ(TovraError::from(std::make_exception_ptr(42)), GenericErrors::unknown());
    // Another category than errno's is not a POSIX number.
    EXPECT_EQ(TovraError::from(std::system_error(std::make_error_code(std::future_errc::no_state))),
              GenericErrors::unknown());
}

// Carries no error code, so only a translator that knows the type can classify it.
struct GioLikeError : std::runtime_error {
    GioLikeError() : std::runtime_error("not found") {}
};

TEST(TovraErrorTest, RegisteredTranslatorsClassifyForeignErrors) {
    // Nothing here takes the translator out again, so it also sees errors converted later in the
    // same process. It therefore answers for its own type alone and returns nullopt for the rest.
    TovraError::addTranslator([](const std::exception& error) -> std::optional<TovraError> {
        if (dynamic_cast<const GioLikeError*>(&error))
            return POSIXErrors::of<ENOENT>();
        return std::nullopt;
    });
    EXPECT_EQ(TovraError::from(std::make_exception_ptr(GioLikeError())), POSIXErrors::of<ENOENT>());
    platform::ScopedLogCapture capture;
    // The translator declines a logic_error, so the conversion falls through to unknown.
    EXPECT_EQ(TovraError::from(std::logic_error("other")), GenericErrors::unknown());
}

TEST(TovraErrorTest, PosixNumbersWithoutEntryReadPosixError) {
    // 41 and 58 are the gaps in Linux's numbering; 134 is past its last name.
    for (const int number : {0, -1, 41, 58, 134, 1000}) {
        // A number without a name keeps its code and gets a text made from it: 41 gives "POSIX
        // Error 41". Zero and negative numbers are treated the same way.
        const auto error = TovraError::posixRaw(number);
        EXPECT_EQ(error.kind(), "posix");
        EXPECT_EQ(error.code(), number);
        EXPECT_EQ(error.description(), "POSIX Error " + std::to_string(number));
    }
    EXPECT_EQ(TovraError::posixRaw(2), TovraError::posix(ENOENT));
    EXPECT_EQ(TovraError::posixRaw(ENOENT), POSIXErrors::of<ENOENT>());
}

TEST(TovraErrorTest, FromErrnoReadsTheThreadsErrorNumber) {
    // Set directly before the call, since library calls in between may overwrite errno.
    errno = EACCES;
    EXPECT_EQ(TovraError::fromErrno(), TovraError("posix", EACCES, "Permission denied"));
}

TEST(TovraErrorTest, AttemptGivesNothingOrTheNormalisedError) {
    int calls = 0;
    // An empty optional means that the callable returned normally; the counter shows that it ran
    // exactly once.
    EXPECT_EQ(attempt([&] { ++calls; }), std::nullopt);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(attempt([] { throw GenericErrors::unsupported(); }), GenericErrors::unsupported());
    // Errors pass through the same translation as in TovraError::from, so a system_error with
    // EXDEV arrives as the posix error.
    EXPECT_EQ(attempt([] { throw std::system_error(EXDEV, std::generic_category()); }),
              POSIXErrors::of<EXDEV>());
    platform::ScopedLogCapture capture;
    EXPECT_EQ(attempt([] { throw std::runtime_error("?"); }), GenericErrors::unknown());
}

} // namespace
} // namespace tovra
