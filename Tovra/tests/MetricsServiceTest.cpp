/*
 * Checks the text that MetricsService produces for byte counts and for moments in time. The helper
 * service() builds an instance from configuration text and a frozen clock, so an expected string
 * depends only on the inputs, the process time zone and, for date patterns, the C locale. Date
 * inputs are written as UTC through utc(), while the expected strings show local time; size
 * strings pass through sized() to get their no-break space. The last two tests construct the
 * service directly: one swaps the configuration behind it, the other formats on eight threads
 * while the main thread reloads.
 */
#include "Tovra/Shell/MetricsService.h"

#include "Platform/tests/ScopedLocale.h"
#include "TovraApi/tests/support/TwoLayerConfiguration.h"

#include <atomic>
#include <ctime>
#include <gtest/gtest.h>
#include <limits>
#include <thread>

// main() runs these tests in TZ "CET-1CEST,M3.5.0,M10.5.0/3": UTC+1, and UTC+2 from the last Sunday of
// March 02:00 to the last Sunday of October 03:00.

namespace tovra {
namespace {

// Ends in a newline and is appended after a behavior line that must end in one too, so that each
// key starts its own line.
constexpr const char* separators = "groupingSeparator: \",\"\ndecimalSeparator: \".\"\n";

// The given text fills the first configuration layer and the second stays empty. The provider
// lambda holds a shared_ptr copy, so the configuration lives as long as the service does. The
// clock returns the same now on every call; size tests can leave it at 0 because their results
// don't involve the time.
std::shared_ptr<MetricsService> service(const std::string& configuration, std::int64_t now = 0) {
    auto shared = std::make_shared<test::TwoLayerConfiguration>(configuration, "");
    return std::make_shared<MetricsService>([shared] { return shared; }, [now] { return now; });
}

// Seconds since 1970 of a UTC moment, computed without the code under test.
std::int64_t utc(int year, int month, int day, int hour, int minute, int second = 0) {
    // Value initialization also zeroes tm_isdst and the fields not set below.
    std::tm parts{};
    parts.tm_year = year - 1900;
    parts.tm_mon = month - 1;
    parts.tm_mday = day;
    parts.tm_hour = hour;
    parts.tm_min = minute;
    parts.tm_sec = second;
    // timegm reads the fields as UTC whatever TZ is, whereas mktime would apply the local zone and
    // shift each expected moment by one or two hours.
    return ::timegm(&parts);
}

// " " before the unit is a no-break space.
std::string sized(std::string text) {
    // Takes the last plain blank, so only the one before the unit changes. The text must contain
    // one: with none, rfind gives npos and replace throws std::out_of_range.
    const auto blank = text.rfind(' ');
    return text.replace(blank, 1, "\u00A0");
}

// One row: the sizeFormat name as configured, the byte count, and the expected text with a plain
// blank, which sized() converts.
struct SizeCase {
    const char* format;
    std::int64_t bytes;
    const char* expected;
};

// Whole-number units cut off: 1999 bytes give "1 KB" and -1999 give "-1 KB". Megabytes round to
// one decimal and gigabytes to two, halves going up: 1250000 is 1.25 MB and becomes "1.3 MB".
// Trailing zeros go, so 9960000 is 9.96, rounds to 10.0 and prints as "10 MB". Adaptive formats
// choose the unit before rounding, which is why 999999 stays "999 KB", and they leave negative
// counts in bytes, without grouping. Terabytes are the largest unit, hence "5,000 TB".
const SizeCase sizeCases[] = {
    {"adaptive", 0, "Zero bytes"},
    {"adaptive", 1, "1 bytes"},
    {"adaptive", 999, "999 bytes"},
    {"adaptive", 1000, "1 KB"},
    {"adaptive", 1999, "1 KB"},
    {"adaptive", 999999, "999 KB"},
    {"adaptive", 1000000, "1 MB"},
    {"adaptive", 1234567, "1.2 MB"},
    {"adaptive", 1250000, "1.3 MB"},
    {"adaptive", 9960000, "10 MB"},
    {"adaptive", 1500000000, "1.5 GB"},
    {"adaptive", 1234567890, "1.23 GB"},
    {"adaptive", 1050000000, "1.05 GB"},
    {"adaptive", 2000000000, "2 GB"},
    {"adaptive", 5000000000000000, "5,000 TB"},
    {"adaptive", -5, "-5 bytes"},
    {"adaptive", -1500000, "-1500000 bytes"},
    {"adaptiveKibi", 1023, "1,023 bytes"},
    {"adaptiveKibi", 1024, "1 KiB"},
    {"adaptiveKibi", 1073741824, "1 GiB"},
    {"adaptiveKibi", 1610612736, "1.5 GiB"},
    {"adaptiveKibi", 0, "Zero bytes"},
    {"bytes", 12345, "12,345 bytes"},
    {"bytes", 1234567890123, "1,234,567,890,123 bytes"},
    {"bytes", std::numeric_limits<std::int64_t>::min(), "-9223372036854775808 bytes"},
    {"KB", 1234567, "1,234 KB"},
    {"KB", 999, "0 KB"},
    {"KB", -1999, "-1 KB"},
    {"MB", 500000, "0.5 MB"},
    {"MB", 40000, "0 MB"},
    {"MB", -1500000, "-1.5 MB"},
    {"MB", 123456789012, "123,456.8 MB"},
    {"GB", 0, "Zero GB"},
    {"TiB", 1099511627776 * 3 / 2, "1.5 TiB"},
    {"megs", 1048576, "1 MiB"}, // unknown names scale in binary units
};

// Builds a fresh service per row, because the format name comes from the configuration and is not
// an argument of formatSize.
TEST(MetricsServiceTest, SizesInEveryFormat) {
    for (const auto& item : sizeCases) {
        const auto metrics =
            service(std::string("behavior: {sizeFormat: \"") + item.format + "\"}\n" + separators);
        EXPECT_EQ(metrics->formatSize(item.bytes), sized(item.expected)) << item.format << " " << item.bytes;
    }
}

TEST(MetricsServiceTest, SeparatorsAreTakenAsBytes) {
    // 1234567 bytes are 1.2 MB; with nothing between the digits that reads "12 MB".
    const auto empty = service("groupingSeparator: \",\"\ndecimalSeparator: \"\"\n");
    EXPECT_EQ(empty->formatSize(1234567), sized("12 MB")) << "an empty decimal separator joins the digits";
    // The grouping separator here takes two bytes in UTF-8, so code that assumed a single char
    // would split it. It also matches the blank that sized() inserts before the unit.
    const auto german = service("behavior: {sizeFormat: \"bytes\"}\ngroupingSeparator: \"\u00A0\"\n"
                                "decimalSeparator: \",\"\n");
    EXPECT_EQ(german->formatSize(1234567), sized("1\u00A0234\u00A0567 bytes"));
    // An empty grouping separator leaves the integer digits unbroken: 123456789012 bytes are
    // 123456.789 MB, shown as "123456,8".
    const auto none =
        service("behavior: {sizeFormat: \"MB\"}\ngroupingSeparator: \"\"\ndecimalSeparator: \",\"\n");
    EXPECT_EQ(none->formatSize(123456789012), sized("123456,8 MB"));
}

// The minimum of int64 has no positive counterpart in that type, so negating it as an integer
// would overflow. The magnitude has to be taken after conversion to floating point.
TEST(MetricsServiceTest, SmallestSizeInAUnitWithFractionsHasNoOverflow) {
    for (const char* format : {"MB", "GB", "TB", "MiB", "GiB", "TiB"}) {
        const auto metrics =
            service(std::string("behavior: {sizeFormat: \"") + format + "\"}\n" + separators);
        // The expected text is derived from the maximum, 2^63 - 1, which rounds to 2^63 as a
        // float; the two results may then differ only in the minus sign.
        const std::string largest = metrics->formatSize(std::numeric_limits<std::int64_t>::max());
        // In single precision both magnitudes are 2^63.
        EXPECT_EQ(metrics->formatSize(std::numeric_limits<std::int64_t>::min()), "-" + largest) << format;
    }
}

// Parsing ignores ASCII case and accepts both short and long unit names, but the whole string has
// to match: a blank at either end gives nullopt. An unknown name is reported as nullopt here,
// while formatSize falls back to binary units for it, as the "megs" row of sizeCases shows.
TEST(MetricsServiceTest, SizeFormatNames) {
    const struct {
        const char* name;
        std::optional<SizeFormat> expected;
    } cases[] = {
        {"adaptive", SizeFormat::adaptive(false)},
        {"ADAPTIVEKIBI", SizeFormat::adaptive(true)},
        {"MiB", SizeFormat::fixed(SizeDimension::mebibyte)},
        {"mib", SizeFormat::fixed(SizeDimension::mebibyte)},
        {"Mebibytes", SizeFormat::fixed(SizeDimension::mebibyte)},
        {"kilobyte", SizeFormat::fixed(SizeDimension::kilobyte)},
        {"Bytes", SizeFormat::fixed(SizeDimension::bytes)},
        {"TB", SizeFormat::fixed(SizeDimension::terabyte)},
        {"megs", std::nullopt},
        // Names are ASCII: the Kelvin sign folds to no k.
        {"\u212Ailobyte", std::nullopt},
        {" MB", std::nullopt},
        {"MB ", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& item : cases)
        EXPECT_EQ(SizeFormat::parse(item.name), item.expected) << '"' << item.name << '"';
}

// Sets the patterns explicitly so the expected strings don't rest on built-in defaults. It defines
// no separators; the thread test appends them.
constexpr const char* relativeConfiguration = R"(
behavior: {dateFormat: {normal: "%d.%m.%y"}, timeFormat: {normal: "%H:%M", separator: " at "},
           sizeFormat: "adaptiveKibi"}
)";

// Yesterday must be found by calendar date, not by subtracting 86400 seconds. On 1 April local
// midnight is 31 March 22:00 UTC; 24 hours earlier is 23:00 CET on 30 March, so that day's 23:30
// would wrongly count as yesterday. On 28 October the same subtraction lands at 01:00 CEST on the
// 27th and would miss 00:30. A moment later than now gets the full date even on the same day.
TEST(MetricsServiceTest, RelativeDatesFollowCalendarDaysOfTheLocalZone) {
    const struct {
        const char* what;
        std::int64_t now;
        std::int64_t moment;
        const char* expected;
    } cases[] = {
        // A summer day: 10:00 CEST is 08:00 UTC.
        {"this morning", utc(2024, 5, 15, 8, 0), utc(2024, 5, 15, 7, 15), "Today at 09:15"},
        {"now", utc(2024, 5, 15, 8, 0), utc(2024, 5, 15, 8, 0), "Today at 10:00"},
        {"exactly midnight", utc(2024, 5, 15, 8, 0), utc(2024, 5, 14, 22, 0), "Today at 00:00"},
        {"a second before midnight", utc(2024, 5, 15, 8, 0), utc(2024, 5, 14, 21, 59, 59),
         "Yesterday at 23:59"},
        {"start of yesterday", utc(2024, 5, 15, 8, 0), utc(2024, 5, 13, 22, 0), "Yesterday at 00:00"},
        {"two days ago", utc(2024, 5, 15, 8, 0), utc(2024, 5, 13, 21, 59, 59), "13.05.24 at 23:59"},
        {"the future", utc(2024, 5, 15, 8, 0), utc(2024, 5, 15, 8, 1), "15.05.24 at 10:01"},
        // 31 March 2024: 02:00 CET becomes 03:00 CEST; the day has 23 hours.
        {"spring: before the change", utc(2024, 3, 31, 10, 0), utc(2024, 3, 31, 0, 30), "Today at 01:30"},
        {"spring: after the change", utc(2024, 3, 31, 10, 0), utc(2024, 3, 31, 1, 30), "Today at 03:30"},
        {"spring: midnight", utc(2024, 3, 31, 10, 0), utc(2024, 3, 30, 23, 0), "Today at 00:00"},
        {"spring: late the day before", utc(2024, 3, 31, 10, 0), utc(2024, 3, 30, 22, 59),
         "Yesterday at 23:59"},
        {"spring, next day: midnight", utc(2024, 4, 1, 10, 0), utc(2024, 3, 31, 22, 0), "Today at 00:00"},
        {"spring, next day: the short day", utc(2024, 4, 1, 10, 0), utc(2024, 3, 30, 23, 30),
         "Yesterday at 00:30"},
        {"spring, next day: two days ago", utc(2024, 4, 1, 10, 0), utc(2024, 3, 30, 22, 30),
         "30.03.24 at 23:30"},
        // 27 October 2024: 03:00 CEST becomes 02:00 CET; the day has 25 hours.
        {"autumn: midnight", utc(2024, 10, 27, 11, 0), utc(2024, 10, 26, 22, 0), "Today at 00:00"},
        {"autumn: first 02:30", utc(2024, 10, 27, 11, 0), utc(2024, 10, 27, 0, 30), "Today at 02:30"},
        {"autumn: second 02:30", utc(2024, 10, 27, 11, 0), utc(2024, 10, 27, 1, 30), "Today at 02:30"},
        {"autumn: late the day before", utc(2024, 10, 27, 11, 0), utc(2024, 10, 26, 21, 59),
         "Yesterday at 23:59"},
        {"autumn, next day: midnight", utc(2024, 10, 28, 11, 0), utc(2024, 10, 27, 23, 0), "Today at 00:00"},
        {"autumn, next day: the long day", utc(2024, 10, 28, 11, 0), utc(2024, 10, 26, 22, 30),
         "Yesterday at 00:30"},
        {"autumn, next day: two days ago", utc(2024, 10, 28, 11, 0), utc(2024, 10, 26, 21, 30),
         "26.10.24 at 23:30"},
    };
    for (const auto& item : cases)
        EXPECT_EQ(service(relativeConfiguration, item.now)->formatDate(item.moment), item.expected)
            << item.what;
}

TEST(MetricsServiceTest, DatePatternsAndTheirLimits) {
    // strftime follows the locale that a test's QApplication took from the environment: "%p" is "AM" in
    // C's, nothing in the German one and "ÖÖ" in the Turkish one.
    const platform::test::ScopedLocale c("C.UTF-8");
    // Stops the test when the locale can't be set, since the "%p" row would then compare against
    // an unknown language.
    ASSERT_TRUE(c.available());
    const std::int64_t now = utc(2024, 5, 15, 8, 0);
    const std::int64_t morning = utc(2024, 5, 15, 7, 15);
    const std::int64_t older = utc(2024, 5, 2, 16, 5);
    const std::int64_t early = utc(2024, 5, 15, 5, 5);
    // When the separator ends in a blank and the formatted time begins with one, only one is kept.
    // "%k:%M" gives " 7:05" at 05:05 UTC, and " at " before it yields "Today at 7:05"; at 18:05
    // there is no padding to drop.
    const struct {
        const char* configuration;
        std::int64_t moment;
        const char* expected;
    } joins[] = {
        // The built-in time pattern " %H:%M" after the separator " at ": one blank between them.
        {"", older, "02.05.24 at 18:05"},
        {"", morning, "Today at 09:15"},
        {"behavior: {relativeDate: false}", morning, "15.05.24 at 09:15"},
        // Hours padded with a blank.
        {"behavior: {timeFormat: {normal: \"%k:%M\"}}", early, "Today at 7:05"},
        {"behavior: {relativeDate: false, timeFormat: {normal: \"%l:%M %p\"}}", early, "15.05.24 at 7:05 AM"},
        {"behavior: {timeFormat: {normal: \"%k:%M\"}}", older, "02.05.24 at 18:05"},
        // Without a blank at the end of the separator the time keeps its own.
        {"behavior: {timeFormat: {separator: \",\"}}", morning, "Today, 09:15"},
        {"behavior: {timeFormat: {separator: \",\"}}", older, "02.05.24, 18:05"},
        {"behavior: {timeFormat: {separator: \"\"}}", morning, "Today 09:15"},
    };
    for (const auto& item : joins)
        EXPECT_EQ(service(item.configuration, now)->formatDate(item.moment), item.expected)
            << '"' << item.configuration << '"';
    // 1024 characters exceed the limit, and the result is an empty string, not a truncated one.
    const std::string tooLong(1024, 'x');
    EXPECT_EQ(service("behavior: {relativeDate: false, dateFormat: {normal: \"" + tooLong + "\"}}", now)
                  ->formatDate(older),
              "");
    // 1014 characters of date, one for "/" and five for "18:05" make 1020.
    EXPECT_EQ(service("behavior: {relativeDate: false, dateFormat: {normal: \"" + tooLong.substr(0, 1014) +
                          "\"}, timeFormat: {normal: \"%H:%M\", separator: \"/\"}}",
                      now)
                  ->formatDate(older)
                  .size(),
              1020u)
        << "1,023 bytes still fit";
    // strftime returns 0 for an empty result as well as for one that doesn't fit, so empty
    // patterns must also end in an empty string.
    EXPECT_EQ(
        service("behavior: {relativeDate: false, dateFormat: {normal: \"\"}, timeFormat: {normal: \"\", "
                "separator: \"\"}}",
                now)
            ->formatDate(older),
        "");
}

TEST(MetricsServiceTest, FormatIsLoadedOnFirstUseAndReplacedByReload) {
    std::shared_ptr<const Configuration> current = std::make_shared<test::TwoLayerConfiguration>(
        std::string("behavior: {sizeFormat: \"bytes\"}\n") + separators, "");
    // Captures current by reference, so assigning a new configuration below changes what the
    // provider returns without touching the service.
    MetricsService metrics([&] { return current; });
    EXPECT_EQ(metrics.formatSize(5000), sized("5,000 bytes")) << "no reload came yet";
    current = std::make_shared<test::TwoLayerConfiguration>("behavior: {sizeFormat: \"KB\"}", "");
    EXPECT_EQ(metrics.formatSize(5000), sized("5,000 bytes")) << "kept until a reload";
    // Only this call makes the service pick up the new configuration; 5000 bytes then become "5
    // KB", which needs no separators.
    metrics.reloadConfiguration();
    EXPECT_EQ(metrics.formatSize(5000), sized("5 KB"));
}

TEST(MetricsServiceTest, EightThreadsFormatLikeTheMainThreadWhileTheFormatIsReloaded) {
    const std::int64_t now = utc(2024, 3, 31, 10, 0);
    auto configuration =
        std::make_shared<test::TwoLayerConfiguration>(std::string(relativeConfiguration) + separators, "");
    // One instance is shared by all threads, and its configuration never changes, so a reload must
    // not alter any output.
    MetricsService metrics([configuration] { return configuration; }, [now] { return now; });

    std::vector<std::int64_t> inputs;
    // The quadratic term spreads the moments from now back to about 147 days: steps 0 to 8 fall
    // today, 9 to 17 yesterday and the rest earlier, so each branch of the date format is used.
    for (std::int64_t step = 0; step < 200; ++step)
        inputs.push_back(now - step * 1789 - step * step * 311);
    std::vector<std::string> dates;
    std::vector<std::string> sizes;
    // The reference strings are made before any thread exists. Afterwards the vectors are only
    // read, so they need no lock. Multiplying by 7919 turns the timestamps into sizes of roughly
    // 12 TiB, well within int64.
    for (const auto input : inputs) {
        dates.push_back(metrics.formatDate(input));
        sizes.push_back(metrics.formatSize(input * 7919));
    }

    std::atomic<int> mismatches = 0;
    // Holds the threads back until all eight exist, so that their work overlaps with the reloads
    // instead of finishing during start-up.
    std::atomic<bool> started = false;
    std::vector<std::thread> threads;
    for (int thread = 0; thread < 8; ++thread) {
        threads.emplace_back([&] {
            while (!started)
                std::this_thread::yield();
            for (int round = 0; round < 20; ++round) {
                for (std::size_t i = 0; i < inputs.size(); ++i) {
                    // Each comparison adds 0 or 1 atomically, giving one total to check after the
                    // threads end.
                    mismatches += metrics.formatDate(inputs[i]) != dates[i];
                    mismatches += metrics.formatSize(inputs[i] * 7919) != sizes[i];
                }
            }
        });
    }
    started = true;
    for (int reload = 0; reload < 200; ++reload)
        metrics.reloadConfiguration();
    // Joining comes before the final check, so the count is complete, and before the locals
    // captured by reference are destroyed.
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(mismatches, 0);
}

} // namespace
} // namespace tovra
