/*
 * Checks the form and distinctness of 1000 random UUIDs, and the text of one fixed value.
 */
#include "Platform/Uuid/Uuid.h"

#include <gtest/gtest.h>
#include <regex>
#include <set>

using namespace platform;

TEST(UuidTest, RandomUuidsAreVersionFourInUpperCaseTextAndDistinct) {
    // The 4 is the version digit; 8, 9, A or B carries the variant bits 10.
    const std::regex form("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}");
    std::set<std::string> seen;
    for (int i = 0; i < 1000; ++i) {
        const std::string text = randomUuidText();
        ASSERT_TRUE(std::regex_match(text, form)) << text;
        seen.insert(text);
    }
    // The set drops duplicates, so a repeat would lower its size.
    EXPECT_EQ(seen.size(), 1000u);
    EXPECT_EQ(uuidText({0x0123456789ABCDEFULL, 0xFEDCBA9876543210ULL}),
              "01234567-89AB-CDEF-FEDC-BA9876543210");
}
