/*
 * Checks reading, writing, listing and removing of extended attributes on real files, using the
 * Linux calls only to prepare what the tested class cannot. The fixture puts one file in a
 * temporary folder and skips the test when that folder's file system has no user attributes. Tests
 * then act through the support object and compare the bytes, names or errno that come back.
 * Expected failures go through one helper that turns a thrown error into its number.
 */
#include "TempFolder.h"
#include "Tovra/FileSystems/LocalFileSystemExtendedAttributeSupport.h"
#include "Tovra/FileSystems/LocalFileSystemImpl.h"
#include "TovraApi/Errors/POSIXErrors.h"

#include <functional>
#include <gtest/gtest.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace tovra {
namespace {

using test::TempFolder;

// Parentheses and braces differ for vectors, but two char iterators cannot become uint8_t
// elements, so this copies the range: "red" gives three bytes.
std::vector<std::uint8_t> bytes(std::string_view text) {
    return {text.begin(), text.end()};
}

struct ExtendedAttributesTest : testing::Test {
    TempFolder tmp;
    LocalFileSystemExtendedAttributeSupport xattrs;

    // GoogleTest makes a new fixture per test and runs this first; a skip here also skips the test
    // body. The probe must be removed again, because tests compare complete listings and even
    // expect an empty one.
    void SetUp() override {
        tmp.write("file", "x");
        if (::setxattr((tmp / "file").c_str(), "user.probe", "1", 1, 0) != 0 && errno == ENOTSUP)
            GTEST_SKIP() << "no user extended attributes on " << tmp.path();
        ::removexattr((tmp / "file").c_str(), "user.probe");
    }
    Path at(const std::string& name) const { return Path::get(tmp / name); }
    // The errno of what block throws, with its kind checked; 0 when it succeeds.
    static int errorOf(const std::function<void()>& block) {
        const auto error = attempt(block);
        if (!error)
            return 0;
        // A wrong kind is recorded as a failure but does not stop the helper, so the caller still
        // gets the code to compare.
        EXPECT_EQ(error->kind(), "posix");
        return static_cast<int>(error->code());
    }
};

TEST_F(ExtendedAttributesTest, WriteReadListAndRemove) {
    const Path file = at("file");
    EXPECT_TRUE(xattrs.listAttributes(file, nullptr).empty());

    xattrs.writeAttribute(file, nullptr, "user.color", bytes("red"));
    // The bytes 0xff 0xfe are not valid UTF-8, so this name only survives if names are passed
    // through as raw bytes.
    xattrs.writeAttribute(file, nullptr, "user.\xff\xfe", bytes("odd name"));
    xattrs.writeAttribute(file, nullptr, "user.color", bytes("blue")); // replaces
    EXPECT_EQ(xattrs.readAttribute(file, nullptr, "user.color"), bytes("blue"));
    EXPECT_EQ(xattrs.readAttribute(file, nullptr, "user.\xff\xfe"), bytes("odd name"));
    auto names = xattrs.listAttributes(file, nullptr);
    // The kernel promises no order for names. std::string compares chars as unsigned, so 'c'
    // (0x63) sorts before 0xff.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"user.color", "user.\xff\xfe"}));

    xattrs.removeAttribute(file, nullptr, "user.color");
    EXPECT_EQ(xattrs.listAttributes(file, nullptr), std::vector<std::string>{"user.\xff\xfe"});
}

TEST_F(ExtendedAttributesTest, ListingGivesOnlyTheUserNamespace) {
    // Root can write a trusted attribute, which a listing must leave out; others see none of those.
    if (::setxattr((tmp / "file").c_str(), "trusted.tovra", "1", 1, 0) != 0)
        GTEST_SKIP() << "cannot write a trusted attribute here";
    xattrs.writeAttribute(at("file"), nullptr, "user.a", bytes("1"));
    EXPECT_EQ(xattrs.listAttributes(at("file"), nullptr), std::vector<std::string>{"user.a"});
}

TEST_F(ExtendedAttributesTest, MissingAndEmptyValuesFailWithEnodata) {
    const Path file = at("file");
    // An empty value is stored and its name is listed, yet reading it below gives the same ENODATA
    // as a missing one.
    xattrs.writeAttribute(file, nullptr, "user.empty", {});
    EXPECT_EQ(xattrs.listAttributes(file, nullptr), std::vector<std::string>{"user.empty"});
    // The zero-byte case needs its explicit length of 8: six characters, the zero and "b". Without
    // it the view would end at "user.a", a merely missing attribute.
    struct Case {
        const char* what;
        std::function<void()> action;
        int error;
    } const cases[] = {
        {"read missing", [&] { xattrs.readAttribute(file, nullptr, "user.missing"); }, ENODATA},
        {"read empty", [&] { xattrs.readAttribute(file, nullptr, "user.empty"); }, ENODATA},
        {"remove missing", [&] { xattrs.removeAttribute(file, nullptr, "user.missing"); }, ENODATA},
        {"on a missing file", [&] { xattrs.listAttributes(at("missing"), nullptr); }, ENOENT},
        {"a name with a zero byte",
         [&] { xattrs.readAttribute(file, nullptr, std::string_view("user.a\0b", 8)); }, EINVAL},
    };
    for (const auto& c : cases)
        EXPECT_EQ(errorOf(c.action), c.error) << c.what;
    // The table compares only kind and code; this compares the whole error with the named one.
    try {
        xattrs.readAttribute(file, nullptr, "user.missing");
    } catch (const TovraError& error) {
        EXPECT_EQ(error, POSIXErrors::attributeNotFound());
    }
}

TEST_F(ExtendedAttributesTest, ALinkIsTheItemItself) {
    // The relative target resolves from the link's own folder, so the link points to the fixture's
    // file.
    ASSERT_EQ(::symlink("file", (tmp / "link").c_str()), 0);
    xattrs.writeAttribute(at("file"), nullptr, "user.target", bytes("t"));
    // Linux keeps no user attributes on links: writing one fails rather than reaching the target.
    EXPECT_EQ(errorOf([&] { xattrs.writeAttribute(at("link"), nullptr, "user.x", bytes("1")); }), EPERM);
    EXPECT_TRUE(xattrs.listAttributes(at("link"), nullptr).empty());
    // Following the link would have returned "t" here.
    EXPECT_EQ(errorOf([&] { xattrs.readAttribute(at("link"), nullptr, "user.target"); }), ENODATA);
    EXPECT_EQ(xattrs.listAttributes(at("file"), nullptr), std::vector<std::string>{"user.target"});
}

TEST_F(ExtendedAttributesTest, AValueAtTheLimitIsRefusedBeforeReading) {
    // The limit is exclusive: with 4, three bytes are read and four give ENOMEM. The writes go
    // through the fixture's object, which has its default limit.
    LocalFileSystemExtendedAttributeSupport small(4);
    xattrs.writeAttribute(at("file"), nullptr, "user.three", bytes("abc"));
    xattrs.writeAttribute(at("file"), nullptr, "user.four", bytes("abcd"));
    EXPECT_EQ(small.readAttribute(at("file"), nullptr, "user.three"), bytes("abc"));
    EXPECT_EQ(errorOf([&] { small.readAttribute(at("file"), nullptr, "user.four"); }), ENOMEM);

    // The file system hands out its own support with the limit it was made with.
    LocalFileSystemImpl::Options options;
    options.maxAttributeSize = 4;
    // The root is the caches folder, but the file read next lies outside it: the support takes the
    // full path it is given.
    auto fs = std::make_shared<LocalFileSystemImpl>(Path::get(tmp / "caches"), options);
    EXPECT_EQ(errorOf([&] { fs->xattrs()->readAttribute(at("file"), nullptr, "user.four"); }), ENOMEM);
    EXPECT_EQ(std::make_shared<LocalFileSystemImpl>(Path::root(), LocalFileSystemImpl::Options{})
                  ->xattrs()
                  ->listAttributes(at("file"), nullptr)
                  .size(),
              2u);
}

} // namespace
} // namespace tovra
