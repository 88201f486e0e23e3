/*
 * Checks the errno catalogue against the names glibc knows and against the errors built from it.
 * Entries are found by name or by walking the catalogue, and their numbers then go back through
 * POSIXErrors::message and TovraError::posixRaw, so a mismatch between table and lookup shows up.
 * Numbers without an entry must fall back to a generic text that carries the number.
 */
#include "TovraApi/Errors/POSIXErrors.h"

#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <string>

namespace tovra {
namespace {

// The result points into the catalogue, so the entries have to outlive this call. Null means that
// no entry has the name.
const POSIXErrors::Entry* entryNamed(std::string_view name) {
    for (const auto& entry : POSIXErrors::catalogue()) {
        if (entry.name == name)
            return &entry;
    }
    return nullptr;
}

// glibc names every errno value it knows (strerrorname_np); each of them needs its entry, under the same
// number, or users read "POSIX Error <n>".
TEST(POSIXErrorsTest, EveryNumberGlibcNamesHasAnEntryUnderThatName) {
    int named = 0;
    for (int number = 1; number <= 133; ++number) {
        const char* name = strerrorname_np(number);
        if (!name)
            continue;
        ++named;
        SCOPED_TRACE(name);
        const auto* entry = entryNamed(name);
        // A missing entry ends the test here, because the checks below dereference the pointer.
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->number, number);
        const auto error = TovraError::posixRaw(number);
        EXPECT_EQ(error.kind(), "posix");
        EXPECT_EQ(error.code(), number);
        EXPECT_EQ(error.description(), entry->message);
        EXPECT_FALSE(entry->message.empty());
    }
    // Without this count the test would also pass if strerrorname_np named nothing and the loop
    // skipped each number.
    EXPECT_EQ(named, 131); // 1 … 133 without the gaps 41 and 58
}

TEST(POSIXErrorsTest, OnlyAliasesShareANumberAndTheyShareTheMessage) {
    std::map<int, std::set<std::string_view>> namesByNumber;
    std::set<std::string_view> names;
    for (const auto& entry : POSIXErrors::catalogue()) {
        EXPECT_TRUE(names.insert(entry.name).second) << entry.name << " twice";
        // The lookup goes by number, so for two entries that share a number this also forces their
        // messages to be the same.
        EXPECT_EQ(POSIXErrors::message(entry.number), entry.message) << entry.name;
        namesByNumber[entry.number].insert(entry.name);
    }
    std::map<int, std::set<std::string_view>> shared;
    for (const auto& [number, sharing] : namesByNumber) {
        if (sharing.size() > 1)
            shared.emplace(number, sharing);
    }
    const std::map<int, std::set<std::string_view>> aliases = {
        {EAGAIN, {"EAGAIN", "EWOULDBLOCK"}},
        {EDEADLK, {"EDEADLK", "EDEADLOCK"}},
        {EOPNOTSUPP, {"EOPNOTSUPP", "ENOTSUP"}},
    };
    // Comparing whole maps fails on a lost alias as well as on an unexpected one.
    EXPECT_EQ(shared, aliases);
    // On Linux both macros of a pair expand to the same number, so the two spellings select one
    // template instance and must refer to the same object, not just to equal ones.
    EXPECT_EQ(&POSIXErrors::of<EWOULDBLOCK>(), &POSIXErrors::of<EAGAIN>());
    EXPECT_EQ(&POSIXErrors::of<ENOTSUP>(), &POSIXErrors::of<EOPNOTSUPP>());
}

TEST(POSIXErrorsTest, NumbersWithoutANameHaveNoEntry) {
    // Zero and a negative number, the two gaps inside the range, the first number past its end and
    // one far beyond it.
    for (const int number : {0, -1, 41, 58, 134, 1000}) {
        EXPECT_EQ(POSIXErrors::message(number), std::nullopt) << number;
        EXPECT_EQ(TovraError::posixRaw(number).description(), "POSIX Error " + std::to_string(number));
    }
    // Names from other systems that Linux does not define.
    for (const char* foreign : {"EPROCLIM", "EFTYPE", "EAUTH", "EBADMACHO", "ENOATTR", "ENOPOLICY", "EQFULL"})
        EXPECT_EQ(entryNamed(foreign), nullptr) << foreign;
}

// Texts users read and stored data may hold: Tovra's own wording, and glibc's where Tovra has none.
TEST(POSIXErrorsTest, PinnedTexts) {
    const std::pair<int, const char*> cases[] = {
        {ENOENT, "No such file or directory"}, {ENXIO, "Device not configured"},
        {E2BIG, "Argument list is too long"},  {EEXIST, "File already exists"},
        {ENOTEMPTY, "Directory not empty"},    {ELOOP, "Too many levels of symbolic links"},
        {ENODATA, "No data available"},        {EUCLEAN, "Structure needs cleaning"},
        {ENOMEDIUM, "No medium found"},        {ECANCELED, "Operation was canceled"},
    };
    for (const auto& [number, text] : cases)
        EXPECT_EQ(TovraError::posixRaw(number).description(), text) << number;
    EXPECT_EQ(POSIXErrors::of<ENOENT>(), TovraError("posix", 2, "No such file or directory"));
    EXPECT_TRUE(POSIXErrors::of<ENOENT>().equals(TovraError::posixRaw(2)));
}

TEST(POSIXErrorsTest, AMissingAttributeSaysSoUnderItsLinuxNumber) {
    const auto& error = POSIXErrors::attributeNotFound();
    EXPECT_EQ(error, TovraError("posix", ENODATA, "Attribute not found"));
    // ENODATA itself reads "No data available", so the two errors share the code but not the text,
    // and only the codes are compared.
    EXPECT_EQ(error.code(), POSIXErrors::of<ENODATA>().code());
}

} // namespace
} // namespace tovra
