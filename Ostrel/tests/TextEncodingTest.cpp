/*
 * Checks TextEncoding by its numeric identifiers, by an ASCII round trip through a list of
 * encodings and by exact bytes at the edges of single ones. Conversions are strict: a character or
 * byte without a counterpart makes the whole result nullopt instead of being replaced or dropped.
 */
#include "Ostrel/values/LuaValues.h"

#include <gtest/gtest.h>

using namespace ostrel;

TEST(TextEncodingTest, FixedIdentifiers) {
    EXPECT_EQ(TextEncoding::ascii.identifier(), 1u);
    EXPECT_EQ(TextEncoding::utf8.identifier(), 4u);
    EXPECT_EQ(TextEncoding::isoLatin1.identifier(), 5u);
    EXPECT_EQ(TextEncoding::utf16.identifier(), 10u);
    EXPECT_EQ(TextEncoding::windowsCP1252.identifier(), 12u);
    EXPECT_EQ(TextEncoding::utf8.name(), "Unicode (UTF-8)");
    // Any number can be wrapped, known or not; an unknown one still has a name for messages, and
    // decoding through it gives nullopt.
    EXPECT_FALSE(TextEncoding(999).isKnown());
    EXPECT_EQ(TextEncoding(999).name(), "Unknown encoding 999");
}

TEST(TextEncodingTest, EveryKnownEncodingRoundTripsAscii) {
    // The list is kept by hand, so an encoding that is not entered here is not covered by the
    // loop.
    const TextEncoding all[] = {TextEncoding::ascii,
                                TextEncoding::japaneseEUC,
                                TextEncoding::utf8,
                                TextEncoding::isoLatin1,
                                TextEncoding::shiftJIS,
                                TextEncoding::isoLatin2,
                                TextEncoding::utf16,
                                TextEncoding::windowsCP1251,
                                TextEncoding::windowsCP1252,
                                TextEncoding::windowsCP1253,
                                TextEncoding::windowsCP1254,
                                TextEncoding::windowsCP1250,
                                TextEncoding::iso2022JP,
                                TextEncoding::macOSRoman,
                                TextEncoding::utf16BigEndian,
                                TextEncoding::utf16LittleEndian,
                                TextEncoding::utf32,
                                TextEncoding::utf32BigEndian,
                                TextEncoding::utf32LittleEndian};
    for (const auto& encoding : all) {
        EXPECT_TRUE(encoding.isKnown()) << encoding.identifier();
        const auto bytes = encoding.encode("Hello, world");
        // Stops the test before an empty result is dereferenced below.
        ASSERT_TRUE(bytes) << encoding.name();
        // The bytes themselves are not compared, since the UTF-16 and UTF-32 forms of this text
        // differ from its ASCII form.
        EXPECT_EQ(encoding.decode(*bytes), "Hello, world") << encoding.name();
    }
}

TEST(TextEncodingTest, ConversionsAreStrict) {
    // 0xE9 lies above the ASCII limit of 0x7F, but in Latin-1 it is one letter, which comes out as
    // the two UTF-8 bytes C3 A9.
    EXPECT_EQ(TextEncoding::ascii.decode(std::string_view("caf\xe9")), std::nullopt);
    EXPECT_EQ(TextEncoding::isoLatin1.decode(std::string_view("caf\xe9")), "caf\xC3\xA9");
    EXPECT_EQ(TextEncoding::windowsCP1252.decode(std::string_view("\x80")), "\xE2\x82\xAC"); // euro sign
    EXPECT_EQ(TextEncoding::ascii.encode("caf\xC3\xA9"), std::nullopt);
    // Latin-1 has no euro sign, although CP1252 has one at 0x80.
    EXPECT_EQ(TextEncoding::isoLatin1.encode("\xE2\x82\xAC"), std::nullopt);
    EXPECT_EQ(TextEncoding::utf8.decode(std::string_view("a\xff")), std::nullopt);
    // The input is validated even when source and target are both UTF-8, so broken bytes are not
    // passed through.
    EXPECT_EQ(TextEncoding::utf8.encode("a\xff"), std::nullopt);
    EXPECT_EQ(TextEncoding(999).decode(std::string_view("a")), std::nullopt);
    // The low byte comes first, and no byte order mark is written. The length 2 keeps the zero
    // byte.
    EXPECT_EQ(TextEncoding::utf16LittleEndian.encode("A"), Bytes(std::string_view("A\0", 2)));
    // FF FE is the little-endian byte order mark: it selects the order and is not part of the
    // text. The literal is split because "\xFEA" would be read as a single escape.
    EXPECT_EQ(TextEncoding::utf16.decode(std::string_view("\xFF\xFE"
                                                          "A\0",
                                                          4)),
              "A");
    EXPECT_EQ(TextEncoding::utf8.decode(std::string_view("a\0b", 3)), std::string("a\0b", 3));
}
