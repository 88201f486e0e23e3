/*
 * Pins how keys built by ConfigurationKeyFactory turn parsed nodra text into typed values and
 * back. parseText makes a value from text and read hands it to the key's deserialize, where an
 * empty optional means that the key rejects the value. The tests first go through the kinds of key
 * with accepted, rejected and converted input, then expectRoundTrips feeds the output of serialize
 * back into deserialize. The font cases depend on the machine, so they ask QFontDatabase for the
 * system font and compare with that instead of a fixed family name.
 */
#include "TovraApi/Configuration/ConfigurationKeyFactory.h"
#include "TovraApi/Configuration/HexColor.h"

#include <QFontDatabase>
#include <gtest/gtest.h>
#include <limits>

namespace tovra {
namespace {

using F = ConfigurationKeyFactory;

// The parse result is a temporary that is gone when this returns, so the value has to stay alive
// through the returned pointer alone.
nodra::ValuePtr parseText(const std::string& text) {
    return nodra::parse(text)->root();
}

// Reads text with the key: the value, or nothing when the key finds it unusable.
template <class V> std::optional<V> read(const ConfigurationKey<V>& key, const std::string& text) {
    // The parsed value lives until the end of this expression, so what the key returns must not
    // point into it.
    return key.deserialize(*parseText(text));
}

TEST(ConfigurationKeyTest, PathsAppendWithoutSplittingDots) {
    // A dot in the text stays inside its component, so "a.b" is one component and not two.
    EXPECT_EQ(ConfigurationPath("a.b").path(), std::vector<std::string>{"a.b"});
    // Empty text gives a path with no components, not one empty component. That is why appending
    // it, or appending to it, leaves the other path unchanged in the next two checks.
    EXPECT_TRUE(ConfigurationPath("").isEmpty());
    EXPECT_EQ(ConfigurationPath("").append("x"), ConfigurationPath("x"));
    EXPECT_EQ(ConfigurationPath("x").append(""), ConfigurationPath("x"));
    EXPECT_EQ(ConfigurationPath(std::vector<std::string>{"a"}).append({"b", "c"}).path(),
              (std::vector<std::string>{"a", "b", "c"}));

    // A key's path is the base path followed by the key's name. The dots in this name survive, so
    // the path has two components and not six.
    const auto key = F::stringKey("behavior", "core.preferences.use.text.editor", std::string(), {});
    EXPECT_EQ(key.path().path(), (std::vector<std::string>{"behavior", "core.preferences.use.text.editor"}));
    EXPECT_EQ(F::stringKey({}, "a.b", std::string(), {}).path().path(), std::vector<std::string>{"a.b"});
}

TEST(ConfigurationKeyTest, ScalarKeysReadOnlyTheirKinds) {
    const auto text = F::stringKey({}, "k", std::string(), {});
    // Comparing an optional with a plain value also fails when the optional is empty, so this
    // checks acceptance and content at once.
    EXPECT_EQ(read(text, R"("abc")"), "abc");
    EXPECT_FALSE(read(text, "1"));
    EXPECT_FALSE(read(text, "abc")); // an identifier is no string

    const auto flag = F::boolKey({}, "k", false, {});
    EXPECT_EQ(read(flag, "true"), true);
    EXPECT_FALSE(read(flag, R"("true")"));

    const auto integer = F::intKey({}, "k", 0, {});
    EXPECT_EQ(read(integer, "42"), 42);
    EXPECT_EQ(read(integer, "#ff0000"), 0xff0000); // a colour is an integer literal
    EXPECT_FALSE(read(integer, "4.5"));

    const auto wide = F::int64Key({}, "k", 0, {});
    // 9000000000 is above 2147483647, the largest 32-bit integer, so a narrowing step on the way
    // would show here.
    EXPECT_EQ(read(wide, "9000000000"), 9000000000);
    // Unlike intKey, which refuses 4.5 above, this key takes a fraction and cuts it off: 4.9 gives
    // 4, not 5.
    EXPECT_EQ(read(wide, "4.9"), 4);
    EXPECT_FALSE(read(wide, R"("4")"));

    const auto real = F::floatKey({}, "k", 0.0f, {});
    EXPECT_EQ(read(real, "1.5"), 1.5f);
    // An integer literal is accepted and widened, so users need not write 2.0.
    EXPECT_EQ(read(real, "2"), 2.0f);
    EXPECT_FALSE(read(real, "null"));
}

TEST(ConfigurationKeyTest, NullableStringNeverFallsBack) {
    const auto key = F::nullableStringKey({}, "k", std::optional<std::string>("d"), {});
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {R"("x")", "x"}, {"null", std::nullopt}, {"3", std::nullopt}, {"[1]", std::nullopt}};
    for (const auto& [text, expected] : cases) {
        // Two optionals are nested here: the outer one tells whether the key could use the value,
        // the inner one is the value itself. For 3 and [1] the outer one is set and the inner one
        // is empty, so a wrong kind counts as null and the default "d" does not come in.
        const auto value = read(key, text);
        ASSERT_TRUE(value) << text;
        EXPECT_EQ(*value, expected) << text;
    }
    EXPECT_TRUE(key.serialize(std::nullopt)->isNull());
    EXPECT_EQ(key.serialize("x")->asString(), "x");
}

TEST(ConfigurationKeyTest, ColorKeyReadsHexTextAndColourLiterals) {
    const auto key = F::colorKey({}, "k", QColor(Qt::black), {});
    // Eight digits put alpha first: "#80ff0000" is alpha 0x80 = 128, red 0xff = 255, green 0 and
    // blue 0. With six digits the colour is opaque, with or without the leading sign. The plain
    // number 16711680 equals 0xff0000 and is still refused, so it is the form of the literal that
    // makes it a colour, not its amount.
    const std::pair<const char*, std::optional<QColor>> cases[] = {
        {R"("#ff0000")", QColor(255, 0, 0)},
        {R"("ff0000")", QColor(255, 0, 0)},
        {R"("#80ff0000")", QColor(255, 0, 0, 128)},
        {R"("#fff")", QColor(0, 15, 255)}, // the number 0xfff, no short form
        {R"("zz")", QColor(0, 0, 0)},      // no digits: 0, opaque for short text
        {R"("#zzzzzzzz")", QColor(0, 0, 0, 0)},
        {"#336699", QColor(0x33, 0x66, 0x99)},
        {"#80336699", QColor(0x33, 0x66, 0x99, 0x80)},
        {"16711680", std::nullopt}, // a plain number is no colour
        {"true", std::nullopt},
    };
    // An empty expected value equals an empty result, so the same comparison covers the refused
    // texts.
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(read(key, text), expected) << text;

    EXPECT_EQ(key.serialize(QColor(0x33, 0x66, 0x99))->asColor(), nodra::Color::fromRgb(0x336699));
    // Half-transparent colours keep their alpha in the rendered text, as the leading pair 80.
    EXPECT_EQ(key.serialize(QColor(0x33, 0x66, 0x99, 0x80))->render(), "#80336699");
}

TEST(ConfigurationKeyTest, HexColorEdges) {
    EXPECT_EQ(HexColor::hexValue(QColor(255, 0, 0)), "#ff0000");
    // Half of 255 is 127.5, and the expected 7f is 127, so the channel is cut down and not rounded
    // up to 80.
    EXPECT_EQ(HexColor::hexValue(QColor::fromRgbF(0.5f, 0, 1)), "#7f00ff");
    EXPECT_EQ(HexColor::hexValue(QColor(1, 2, 3, 4)), "#010203"); // alpha is not written
    // Wider than 32 bits: saturates instead of wrapping.
    EXPECT_EQ(HexColor::fromHexString("#1234567890"), QColor(255, 255, 255, 255));
    // The flag decides about the top byte 0x11: with true it becomes alpha, with false it is
    // ignored and the colour is opaque.
    EXPECT_EQ(HexColor::fromHex(0x11223344, true), QColor(0x22, 0x33, 0x44, 0x11));
    EXPECT_EQ(HexColor::fromHex(0x11223344, false), QColor(0x22, 0x33, 0x44));
}

TEST(ConfigurationKeyTest, ListAndMapKeys) {
    using Texts = std::vector<std::string>;
    const auto texts = F::stringArrayKey({}, "k", Texts(), {});
    // A lone string is accepted as a list of one.
    EXPECT_EQ(read(texts, R"("a")"), Texts{"a"});
    EXPECT_EQ(read(texts, R"(["a", "b"])"), (Texts{"a", "b"}));
    // An empty array is a usable value, an empty list, and must not be mistaken for a refusal.
    EXPECT_EQ(read(texts, "[]"), Texts());
    // One element of the wrong kind makes the whole list unusable. The map key below is more
    // lenient.
    EXPECT_FALSE(read(texts, R"(["a", 1])"));
    EXPECT_FALSE(read(texts, "{}"));
    EXPECT_TRUE(texts.serialize({"a", "b"})->equals(*parseText(R"(["a", "b"])")));

    const auto map = F::stringMapKey({}, "k", F::StringMap(), {});
    // The entry b is not a string, so it is dropped and the rest of the map is kept.
    EXPECT_EQ(read(map, R"({a: "x", b: 2})"), (F::StringMap{{"a", "x"}}));
    EXPECT_FALSE(read(map, R"(["a"])"));
    EXPECT_TRUE(map.serialize({{"a", "x"}})->equals(*parseText(R"({a: "x"})")));

    const auto places = F::namedPathsKey({}, "k", std::vector<NamedPath>(), {});
    EXPECT_EQ(read(places, R"([{name: "T", path: "/tmp"}])"), (std::vector<NamedPath>{{"T", "/tmp"}}));
    // A lone path is refused here, although stringArrayKey takes a lone string.
    EXPECT_FALSE(read(places, R"("/tmp")"));
}

TEST(ConfigurationKeyTest, PathKeyReadsAbsoluteTextOnly) {
    const auto key = F::pathKey({}, "k", Path::root(), {});
    // The text is normalized on reading: "." adds nothing and "b/.." cancels out, which leaves /a.
    // The next two cases show that a home sign and a file URL are resolved as well.
    EXPECT_EQ(read(key, R"("/a/./b/..")"), Path::get("/a"));
    EXPECT_EQ(read(key, R"("~")"), Path::userHome());
    EXPECT_EQ(read(key, R"("file:///tmp/x")"), Path::get("/tmp/x"));
    EXPECT_FALSE(read(key, R"("relative")"));
    EXPECT_FALSE(read(key, "1"));
    EXPECT_EQ(key.serialize(Path::get("/a/b"))->asString(), "/a/b");
}

TEST(ConfigurationKeyTest, FontKeyMapsDefaultNamesToTheSystemFont) {
    const auto key = F::fontKey({}, "k", QFont(), {});
    const QFont system = QFontDatabase::systemFont(QFontDatabase::GeneralFont);

    // "Default Bold" is no family name: the key replaces it by the system family and takes the
    // bold weight from it.
    const auto bold = read(key, R"(["Default Bold", 13])");
    ASSERT_TRUE(bold);
    EXPECT_EQ(bold->family(), system.family());
    EXPECT_EQ(bold->weight(), QFont::Bold);
    EXPECT_EQ(bold->pointSizeF(), 13.0);

    for (const char* name : {"Default", "Default Label", "Default Control Content"}) {
        const auto font = read(key, std::string(R"([")") + name + R"(", 11])");
        ASSERT_TRUE(font) << name;
        EXPECT_EQ(font->family(), system.family()) << name;
        EXPECT_EQ(font->pointSizeF(), 11.0) << name;
    }

    // An installed family by its name; whatever the machine has, the system font's family is one.
    const auto installed = read(key, "[\"" + system.family().toStdString() + "\", 12]");
    // The optional is dereferenced below, so the test must stop here if the family was not found.
    ASSERT_TRUE(installed);
    EXPECT_EQ(installed->pointSizeF(), 12.0);

    // A size written as a double (as fontToNodra writes it) reads as that size, a fractional one too.
    for (const auto& [text, size] :
         {std::pair{R"(["Default", 13.0])", 13.0}, {R"(["Default", 12.5])", 12.5}}) {
        const auto font = read(key, text);
        ASSERT_TRUE(font) << text;
        EXPECT_EQ(font->pointSizeF(), size) << text;
    }

    // Each text breaks the form [family, positive size] in one way: unknown family, no size, size
    // as text, size zero, negative size, a third element, and no array at all.
    for (const char* text :
         {R"(["No Such Font Family 7f3a", 12])", R"(["Default"])", R"(["Default", "12"])",
          R"(["Default", 0])", R"(["Default", -1.5])", R"(["Default", 12, 1])", R"("Default")"})
        EXPECT_FALSE(read(key, text)) << text;

    // Written under the font's own name, not as "Default".
    const auto written = key.serialize(*bold);
    // The array holds family and size and nothing else, so the bold weight of this font is not
    // written. The size 13 is written as a double.
    EXPECT_TRUE(written->equals(
        *nodra::array({nodra::toNodra(system.family().toStdString()), nodra::toNodra(13.0)})));
}

// Whatever serialize writes, deserialize reads back equal: from the value itself and from its text.
template <class V>
void expectRoundTrips(const char* factory, const ConfigurationKey<V>& key, std::vector<V> values) {
    // The two ways back can fail separately: the direct one shows what serialize loses, the one
    // through text also shows what rendering and parsing lose, such as escapes or digits of a
    // number.
    for (const V& value : values) {
        const nodra::ValuePtr written = key.serialize(value);
        const std::string text = written->render();
        SCOPED_TRACE(std::string(factory) + " writes " + text);
        const std::optional<V> fromValue = key.deserialize(*written);
        const std::optional<V> fromText = key.deserialize(*parseText(text));
        // The first operand guards the dereference, so a refused value is reported as a failure
        // instead of reading an empty optional.
        EXPECT_TRUE(fromValue && *fromValue == value);
        EXPECT_TRUE(fromText && *fromText == value);
    }
}

TEST(ConfigurationKeyTest, EveryFactoryReadsBackWhatItWrites) {
    using Texts = std::vector<std::string>;
    const QString family = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    // The fonts are built from family and size alone, since that is all the key writes. A font
    // with another weight would not read back equal.
    const auto font = [&](double size) {
        QFont result(family);
        result.setPointSizeF(size);
        return result;
    };
    // Quotes, line breaks, tabs and non-ASCII characters need escaping or correct encoding to
    // survive the way through text.
    expectRoundTrips("stringKey", F::stringKey({}, "k", std::string(), {}),
                     {"", "Dark", "\"quoted\"\n\ttab", "caf\u00e9 \U0001F600"});
    expectRoundTrips("colorKey", F::colorKey({}, "k", QColor(), {}),
                     {QColor(0x33, 0x66, 0x99), QColor(0x33, 0x66, 0x99, 0x80), QColor(0, 0, 0, 0)});
    // 0.1f has no exact binary form, so the written digits must be enough to give back the very
    // same float.
    expectRoundTrips("floatKey", F::floatKey({}, "k", 0.0f, {}), {0.0f, 1.5f, 0.1f, -3.0f, 1e30f});
    // Null and the empty string are different values and must stay apart after reading back.
    expectRoundTrips("nullableStringKey", F::nullableStringKey({}, "k", std::optional<std::string>(), {}),
                     {std::nullopt, std::optional<std::string>(""), std::optional<std::string>("x")});
    expectRoundTrips("boolKey", F::boolKey({}, "k", false, {}), {true, false});
    // The smallest 64-bit integer has a magnitude one above the largest, so a reader that takes
    // the digits first and negates later would overflow on it.
    expectRoundTrips(
        "intKey", F::intKey({}, "k", 0, {}),
        {0, -7, std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::min()});
    expectRoundTrips("int64Key", F::int64Key({}, "k", 0, {}),
                     {9000000000, std::numeric_limits<std::int64_t>::min()});
    expectRoundTrips("pathKey", F::pathKey({}, "k", Path::root(), {}),
                     {Path::root(), Path::get("/tmp/a b/c\u00e9"), Path::userHome()});
    expectRoundTrips("fontKey", F::fontKey({}, "k", QFont(), {}), {font(13), font(10.5), font(72)});
    expectRoundTrips("stringArrayKey", F::stringArrayKey({}, "k", Texts(), {}),
                     {Texts(), Texts{"a"}, Texts{"a", "b", ""}});
    // The second entry has no name, and that absence has to survive too.
    expectRoundTrips(
        "namedPathsKey", F::namedPathsKey({}, "k", std::vector<NamedPath>(), {}),
        {std::vector<NamedPath>(), std::vector<NamedPath>{{"Temp", "/tmp"}, {std::nullopt, "~/x"}}});
    // "b.c" and "cmd+q" must come back from the text as single keys, neither split at the dot nor
    // broken at the plus sign.
    expectRoundTrips("stringMapKey", F::stringMapKey({}, "k", F::StringMap(), {}),
                     {F::StringMap(), F::StringMap{{"a", "x"}, {"b.c", "y"}, {"cmd+q", ""}}});
}

} // namespace
} // namespace tovra
