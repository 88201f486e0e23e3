/*
 * Checks the files that ship in the resource folder: the configuration, the favorites and the
 * themes. The fixture tests read them from the folder that resources() names, either as parsed
 * documents through parseStrictly or as colours through ThemeFile and Theme::fromNodra. Colours
 * are then judged by two measures: contrastRatio for whether a text reads on its ground, and
 * colourDistance for whether two states can be told apart. The tests share no changing state, so
 * their order does not matter, and most checks use EXPECT so that one run reports many problems at
 * once.
 */
#include "Tovra/Config/ConfigurationFileReader.h"
#include "Tovra/Config/CoreConfigurationSliceProvider.h"
#include "Tovra/Config/ResourceFolder.h"
#include "Tovra/Config/ThemeFile.h"
#include "Tovra/Popups/PopUpColors.h"
#include "Tovra/Shell/CorePlugin.h"
#include "Tovra/tests/TempFolder.h"
#include "Tovra/tests/WidgetApplication.h"
#include "TovraApi/Configuration/NodraFile.h"
#include "TovraApi/Core/Extension.h"
#include "TovraApi/Errors/TovraError.h"
#include "TovraApi/Theme/ColorLevels.h"
#include "TovraApi/Theme/Theme.h"
#include "TovraApi/Theme/ThemeAppearance.h"
#include "TovraApi/Theme/ThemeHighlighting.h"
#include "TovraApi/UI/ActionProvider.h"
#include "TovraApi/UI/BaseAction.h"
#include "TovraApi/UI/Hotkey.h"

#include <algorithm>
#include <any>
#include <array>
#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace tovra {
namespace {

using test::TempFolder;

// The copy the build made of Tovra/Resources.
const Path& resources() {
    // Built on the first call and then handed out by reference. The folder comes from a macro, so
    // the target that compiles this test has to define it.
    static const Path folder = Path::get(TOVRA_RESOURCE_FOLDER);
    return folder;
}

// Parses a file with the configuration options and gives back its root as an object. A parse error
// becomes a test failure with the parser's message, and the caller gets an empty configuration to
// go on with instead of an exception.
nodra::ObjectPtr parseStrictly(const Path& file) {
    const std::string text = test::readFile(file.rawValue());
    // An ASSERT cannot stand here, because it returns without a value and this function returns
    // one. An empty file is reported and still goes on to the parser.
    EXPECT_FALSE(text.empty()) << file;
    try {
        return nodra::parse(text, nodra::Options::config)->root()->asObject();
    } catch (const nodra::NodraParsingError& error) {
        ADD_FAILURE() << file << ": " << error.what();
        return nodra::emptyConfig();
    }
}

// The slice keys need an application object for their default fonts.
class ShippedResourcesTest : public testing::Test {
protected:
    // GoogleTest makes a new fixture object for each test, so the application exists before the
    // test body starts and goes away after it.
    const test::WidgetApplication m_app;
};

TEST_F(ShippedResourcesTest, EveryShippedFileParsesStrictly) {
    std::vector<std::string> names{"conf.nodra", "conf.default.nodra", "favorites.default.nodra"};
    for (const auto& entry : std::filesystem::directory_iterator(resources().rawValue() + "/Themes"))
        names.push_back("Themes/" + entry.path().filename().string());
    // Three fixed names plus three entries in Themes make six. The loop above takes whatever lies
    // in that folder, so adding a theme, or any stray file, means changing this number; the theme
    // tests below expect three themes as well.
    EXPECT_EQ(names.size(), 6u);
    for (const auto& name : names) {
        // Read in two ways: the reader's status shows that the file is accepted as a configuration
        // file, and the direct parse below adds the parser's own message when something is wrong.
        const auto read = ConfigurationFileReader::read(resources().resolve(name), true);
        EXPECT_EQ(read.status, ConfigurationFileStatus::parsed) << name;
        parseStrictly(resources().resolve(name));
    }
    // The favorites: names to paths with placeholders, a null separator.
    const auto favorites = parseStrictly(resources().resolve("favorites.default.nodra"));
    // Vectors are compared element by element, so the order of the favorites counts here, not just
    // which names are present.
    EXPECT_EQ(favorites->keys(),
              (std::vector<std::string>{"Home", "Desktop", "Documents", "Downloads", "separator", "/"}));
    // The placeholders have to be in the file unexpanded: the parsed text is still the bare tilde
    // and the bare variable.
    EXPECT_EQ(favorites->value("Home")->asString(), "~");
    EXPECT_EQ(favorites->value("Documents")->asString(), "${user.documents}");
    EXPECT_TRUE(favorites->value("separator")->isNull());
}

// Walks a document: every member must be documented, or be an object holding documented members.
void expectDocumented(const nodra::NodraObject& object, const std::vector<std::string>& prefix,
                      const ConfigurationKeyProvider::KeyDocs& docs,
                      const std::set<std::vector<std::string>>& sections) {
    // The path grows by one name at each level: a member "normal" inside "dateFormat" inside
    // "behavior" is looked up as the three names together, in that order.
    for (const auto& [name, value] : object) {
        auto path = prefix;
        path.push_back(name);
        const auto doc = docs.find(path);
        const auto nested = value->asObject();
        // Goes down into an object that has no entry of its own, or that is the base of a section
        // even though it has one. Any other documented object counts as a whole, and its members
        // are not looked at. An undocumented object with no members passes, since there is nothing
        // in it to check.
        if (nested && (doc == docs.end() || sections.count(path))) {
            expectDocumented(*nested, path, docs, sections);
            continue;
        }
        // An object that gets here has an entry already, so what fails at this point is a plain
        // value that the documentation does not know.
        EXPECT_NE(doc, docs.end()) << ConfigurationPath(path) << " is documented by no core section";
    }
}

TEST_F(ShippedResourcesTest, EveryKeyOfTheDefaultConfigurationIsDocumented) {
    const CoreConfigurationSliceProvider provider;
    // The base paths of the sections. Without them, a section whose base path is documented itself
    // would be taken as one documented value, and missing entries for its keys would go unnoticed.
    std::set<std::vector<std::string>> sections;
    for (const auto& slice : provider.slices(NodraFile::configuration()))
        sections.insert(slice->basePath().path());
    const auto conf = parseStrictly(resources().resolve("conf.nodra"));
    // The walk starts with an empty prefix, so the paths it builds begin at the root of the
    // document, as the keys of provider.conf() must do for the lookup to match.
    expectDocumented(*conf, {}, provider.conf(), sections);
    const nodra::KeyPath format{"behavior", "volumeSpace", "format"};
    EXPECT_EQ((*conf)[format]->asString(), "${availableSpace} of ${totalSpace} free");
    const nodra::KeyPath date{"behavior", "dateFormat", "normal"};
    EXPECT_EQ((*conf)[date]->asString(), "%d.%m.%y");
}

// The identifiers of the registered built-in actions and of the list's base actions.
std::set<std::string> actionIdentifiers() {
    std::set<std::string> identifiers;
    const CorePlugin plugin({});
    // any_cast does not convert between pointer types: the first component has to be stored as
    // exactly a shared pointer to Extension, or this throws. That is why the step to
    // ActionProvider is a separate dynamic cast.
    const auto extension = std::any_cast<std::shared_ptr<Extension>>(plugin.components().front());
    // If the extension is no ActionProvider, the set ends up with the base actions alone; the key
    // binding test checks the size of the set to notice this.
    if (const auto provider = std::dynamic_pointer_cast<ActionProvider>(extension)) {
        for (const auto& action : provider->actions())
            identifiers.insert(action->id());
    }
    for (const auto base : BaseAction::values())
        identifiers.emplace(base.rawValue());
    return identifiers;
}

TEST_F(ShippedResourcesTest, KeyBindingsUseLinuxModifiersAndNoPlainLetters) {
    const auto conf = parseStrictly(resources().resolve("conf.nodra"));
    const auto bindings = conf->value("keyBindings")->asObject();
    // A null pointer here would be dereferenced by the loop below, so the test has to stop rather
    // than go on.
    ASSERT_TRUE(bindings);
    const auto identifiers = actionIdentifiers();
    // Stops early when the built-in actions are missing. Otherwise the loop would blame the
    // bindings one after another for naming unknown actions, and hide the real cause.
    ASSERT_GT(identifiers.size(), BaseAction::count) << "no built-in actions registered";
    std::map<std::string, std::string> seen; // display form → binding text
    for (const auto& [text, action] : *bindings) {
        // Adds the binding's text to the failures reported in this round, so the messages below
        // need not repeat it.
        SCOPED_TRACE(text);
        const auto hotkey = Hotkey::parse(text);
        // ASSERT leaves the whole test, not just this round: after a binding that does not parse,
        // the remaining ones are not checked.
        ASSERT_TRUE(hotkey);
        const auto modifiers = hotkey->modifiers();
        EXPECT_FALSE(modifiers.contains(ModifierFlags::command)) << "Super belongs to the desktop";
        const auto& key = hotkey->value();
        if (key.isText()) {
            // Counted in QString because std::string counts bytes: an "ü" in UTF-8 is two bytes
            // there but one character here. A longer text means a name that was not recognised as
            // a key.
            EXPECT_EQ(QString::fromStdString(key.text()).size(), 1) << "an unknown key name";
            const bool letter = QString::fromStdString(key.text()).at(0).isLetter();
            // Shift alone does not make a letter acceptable: Shift+A would fail, while Ctrl+H
            // passes. Digits and punctuation are not letters and may stand without a modifier.
            EXPECT_FALSE(letter && !modifiers.contains(ModifierFlags::control) &&
                         !modifiers.contains(ModifierFlags::option))
                << "a plain letter starts quick select";
        }
        // Keyed by the display form, so two spellings of the same hotkey collide although their
        // texts differ. When the key is taken, emplace leaves the first entry in place and returns
        // it, which lets the message name the earlier binding.
        const auto [previous, added] = seen.emplace(hotkey->description(), text);
        EXPECT_TRUE(added) << "the same hotkey as " << previous->second;
        const auto identifier = action->asString();
        // The value must be a string, because the next line dereferences it.
        ASSERT_TRUE(identifier);
        EXPECT_TRUE(identifiers.contains(*identifier)) << *identifier << " names no action";
    }
    // Counts distinct hotkeys, since a duplicate adds no entry to the map. This keeps a nearly
    // empty section from passing the loop above unnoticed.
    EXPECT_GT(seen.size(), 50u);
    const nodra::KeyPath actionBar{"setup", "actionBar"};
    // The action bar names its actions by the same identifiers as the key bindings. An element
    // that is no string is looked up as an empty text, and the message shows it as rendered.
    for (const auto& element : (*conf)[actionBar]->asArray()->elements())
        EXPECT_TRUE(identifiers.contains(element->asString().value_or(""))) << element->render();
    // The hotkeys are given in display form, while the file may spell them differently. The lookup
    // therefore goes through the map to the text used in the file; a display form not in the map
    // is tried as a key itself. The count is asked first because the subscript operator would
    // insert a missing entry.
    for (const auto& [display, text] : std::map<std::string, std::string>{{"F5", "core.copy"},
                                                                          {"F6", "core.move"},
                                                                          {"F7", "core.new.folder"},
                                                                          {"Delete", "core.trash"},
                                                                          {"Shift+Delete", "core.delete"},
                                                                          {"Ctrl+T", "core.tab.new"},
                                                                          {"Alt+Left", "core.back"},
                                                                          {"Backspace", "core.go.up"},
                                                                          {"Ctrl+H", "core.display.hidden"},
                                                                          {"Down", "core.move.down"}})
        EXPECT_EQ(bindings->value(seen.count(display) ? seen[display] : display)->asString(), text)
            << display;
}

TEST_F(ShippedResourcesTest, ThemesResolveWithTheAppearanceTheyName) {
    const auto themes = ThemeFile::load(resources().appendingComponent("Themes"));
    // Comparing the whole map catches a missing, added or renamed theme as well as a wrong
    // appearance. The appearance is optional, so a theme that states none differs from the
    // expected entry.
    std::map<std::string, std::optional<ThemeAppearance>> appearances;
    for (const auto& theme : themes)
        appearances[theme.name()] = Theme::fromNodra(*theme.theme()).appearance();
    EXPECT_EQ(appearances,
              (std::map<std::string, std::optional<ThemeAppearance>>{{"Commander", ThemeAppearance::dark},
                                                                     {"Dark", ThemeAppearance::dark},
                                                                     {"Default", ThemeAppearance::light}}));
    for (const auto& theme : themes) {
        const Theme resolved = Theme::fromNodra(*theme.theme());
        // Asks just for two different colours, as a sign that the theme's values were resolved.
        // How well they read on each other is left to the contrast tests below.
        EXPECT_NE(resolved.files().textNormal, resolved.files().backgroundNormal) << theme.name();
        EXPECT_NE(resolved.files().textSelected, resolved.files().backgroundSelected) << theme.name();
    }
}

// Every text the list, tabs, breadcrumbs, status line, table header and action bar draw, on every background
// it is drawn on: the list's rows in each state, a focused list's cursor at half strength while its window is
// not the key one, a pressed or hovered piece, a striped tab. 4.5:1; 3:1 for text dimmed on purpose. (The
// pop-ups' texts follow below.)
TEST_F(ShippedResourcesTest, ThemesKeepTextReadableInEveryState) {
    // One text on one ground, with the contrast it needs. The pairs are collected first and
    // measured in a single loop at the end, so a new piece of the window needs just another entry.
    struct Pair {
        std::string what;
        QColor text, background;
        // Pairs that leave this out are held to the stricter figure; dimmed texts pass 3.0
        // explicitly.
        double least = 4.5;
    };
    const auto themes = ThemeFile::load(resources().appendingComponent("Themes"));
    ASSERT_EQ(themes.size(), 3u);
    for (const auto& file : themes) {
        const Theme theme = Theme::fromNodra(*file.theme());
        const bool dark = theme.appearance() == ThemeAppearance::dark;
        // Moves a colour towards light in a dark theme and towards dark in a light one, as used
        // for the breadcrumbs below.
        const auto shade = [dark](const QColor& colour, double level) {
            return dark ? highlightWithLevel(colour, level) : shadowWithLevel(colour, level);
        };
        // Halves the alpha the colour already has, then lays it over the given ground: an opaque
        // colour goes from 1.0 to 0.5. The result depends on what is under it, so it has to be
        // worked out for each row band.
        const auto half = [](QColor colour, const QColor& under) {
            colour.setAlphaF(colour.alphaF() * 0.5f);
            return composited(colour, under);
        };
        // Sets the alpha outright, where the helper above scales it.
        const auto withAlpha = [](QColor colour, float alpha) {
            colour.setAlphaF(alpha);
            return colour;
        };
        std::vector<Pair> pairs;

        const auto& files = theme.files();
        std::vector<std::pair<std::string, QColor>> rows{{"normal", files.backgroundNormal},
                                                         {"alternate", files.backgroundAlternate}};
        // A second list, because the loop below walks the rows while it adds to this one; adding
        // to the vector being walked would invalidate its iterators. It starts with five grounds
        // and gains two per row band, so nine in the end, and the matched text is tried on each of
        // them.
        std::vector<std::pair<std::string, QColor>> all = rows;
        all.insert(all.end(), {{"current", files.backgroundCurrent},
                               {"currentSelected", files.backgroundCurrentSelected},
                               {"selected", files.backgroundSelected}});
        for (const auto& [name, row] : rows) {
            pairs.push_back({"normal on " + name, files.textNormal, row});
            pairs.push_back({"hidden on " + name, files.textHidden, row, 3.0});
            // The text is mixed with the row first, so the contrast is measured on the colour that
            // is seen and not on the one before dimming.
            pairs.push_back(
                {"secondary on " + name, composited(withAlpha(files.textNormal, 0.7f), row), row, 3.0});
            // Highlighting is optional in a theme; without it no such pairs are added.
            if (theme.highlighting())
                for (std::size_t i = 0; i < theme.highlighting()->count(); ++i)
                    pairs.push_back({"highlighting " + std::to_string(i) + " on " + name,
                                     (*theme.highlighting())[ThemeHighlighting::Index(std::int64_t(i))],
                                     row});
            // The cursor's grounds at half strength let the row band shine through, so the normal
            // and the alternate band give different colours and are both measured.
            const QColor current = half(files.backgroundCurrent, row);
            const QColor currentSelected = half(files.backgroundCurrentSelected, row);
            all.push_back({"current, window not key, on " + name, current});
            all.push_back({"currentSelected, window not key, on " + name, currentSelected});
            pairs.push_back({"current, window not key, on " + name, files.textCurrent, current});
            pairs.push_back(
                {"currentSelected, window not key, on " + name, files.textCurrentSelected, currentSelected});
        }
        pairs.push_back({"current", files.textCurrent, files.backgroundCurrent});
        pairs.push_back({"currentSelected", files.textCurrentSelected, files.backgroundCurrentSelected});
        pairs.push_back({"selected", files.textSelected, files.backgroundSelected});
        // A quick-select match is drawn on whatever row matched, the cursor's first of all.
        for (const auto& [name, background] : all)
            pairs.push_back({"matched on " + name, files.textMatched, background});

        const auto& tabs = theme.tabs();
        // The stripe uses a smaller step in dark themes, 0.04 towards light, than in light ones,
        // 0.08 towards dark.
        const auto stripe = [dark](const QColor& colour) {
            return dark ? highlightWithLevel(colour, 0.04) : shadowWithLevel(colour, 0.08);
        };
        // Hovering darkens the tab in dark themes too, unlike the stripe, which follows the
        // appearance.
        const QColor hovered = shadowWithLevel(tabs.inactiveBackground, 0.1);
        // Hover and stripe can come together, so there are four grounds: plain, hovered, striped,
        // and striped on top of hovered.
        for (const auto& background :
             {tabs.inactiveBackground, hovered, stripe(tabs.inactiveBackground), stripe(hovered)})
            pairs.push_back({"inactive tab", tabs.inactiveText, background});
        for (const auto& background : {tabs.activeBackground, stripe(tabs.activeBackground)})
            pairs.push_back({"active tab", tabs.activeText, background});

        const auto& crumbs = theme.breadcrumbs();
        // Three pieces, each plain and shaded, with the text at full and at reduced strength, make
        // twelve pairs.
        for (const auto& piece : {crumbs.color1, crumbs.color2, crumbs.color3}) {
            for (const auto& background : {piece, shade(piece, 0.1)}) {
                pairs.push_back({"breadcrumb", crumbs.text, background});
                pairs.push_back({"breadcrumb dimmed", composited(withAlpha(crumbs.text, 0.65f), background),
                                 background, 3.0});
            }
        }
        // The separator is measured on the background of the bar and not on one of the pieces.
        pairs.push_back({"breadcrumb separator", crumbs.separator, crumbs.background});

        pairs.push_back({"status line", theme.statusBar().text, theme.statusBar().background});
        pairs.push_back({"table header", theme.tableHeader().text, theme.tableHeader().background});
        pairs.push_back(
            {"table header pressed", theme.tableHeader().text, theme.tableHeader().pressedBackground});
        pairs.push_back({"action bar", theme.actionBar().buttonText, theme.actionBar().buttonBackground});
        pairs.push_back(
            {"action bar hotkey", theme.actionBar().buttonHotkey, theme.actionBar().buttonBackground});

        for (const auto& pair : pairs)
            EXPECT_GE(contrastRatio(pair.text, pair.background), pair.least)
                << file.name() << ", " << pair.what << ": " << pair.text.name().toStdString() << " on "
                << pair.background.name().toStdString();
    }
}

TEST_F(ShippedResourcesTest, TheResourceFolderIsFoundBesideTheProgramOrByTheVariable) {
    // The expected folder is worked out from the program's path: beside its bin folder, in
    // share/tovra. An unset variable and an empty one give the same result, and a filled one
    // replaces it entirely.
    const Path program = Path::get("/opt/tovra/bin/tovra");
    EXPECT_EQ(ResourceFolder::locate(program, std::nullopt), Path::get("/opt/tovra/share/tovra"));
    EXPECT_EQ(ResourceFolder::locate(program, ""), Path::get("/opt/tovra/share/tovra"));
    EXPECT_EQ(ResourceFolder::locate(program, "/srv/res"), Path::get("/srv/res"));
    EXPECT_NO_THROW(ResourceFolder::check(resources()));

    TempFolder folder;
    const Path incomplete = Path::get(folder.path());
    // Two of the required files exist, though empty, so the check has to name the third one.
    folder.write("conf.nodra", "");
    folder.write("conf.default.nodra", "");
    // Turns the outcome into text, so each stage below is one comparison. It looks at the folder
    // anew on each call; an exception of another type passes through and fails the test.
    const auto problem = [&] {
        try {
            ResourceFolder::check(incomplete);
            return std::string("no error");
        } catch (const TovraError& error) {
            return error.description();
        }
    };
    EXPECT_EQ(problem(),
              "Tovra's resource folder " + folder.path() +
                  " is missing or incomplete (favorites.default.nodra not found). Reinstall Tovra, "
                  "or set TOVRA_RESOURCES to the folder");
    folder.write("favorites.default.nodra", "");
    // A file with the right ending is not enough: this one has a name without a value, and the
    // folder still counts as having no theme.
    folder.write("Themes/broken.theme", "name: ");
    EXPECT_NE(problem().find("(a theme in Themes not found)"), std::string::npos);
    // One usable theme satisfies the check even with the broken one still beside it.
    folder.write("Themes/fine.theme", "name: \"Fine\"");
    EXPECT_EQ(problem(), "no error");
}

// The focused current row stands out from both row bands (3:1, the figure for marks that are no text) and
// its text reads on it (4.5:1), selected or not, in every shipped theme; a quick-select match stands out
// (3:1) on the current row as on the others.
TEST_F(ShippedResourcesTest, EveryShippedThemeShowsTheCursorRowAtAGlance) {
    const auto themes = ThemeFile::load(resources().resolve("Themes"));
    EXPECT_EQ(themes.size(), 3u);
    for (const auto& file : themes) {
        // Copied rather than bound by reference, because the Theme is a temporary that ends with
        // this statement.
        const auto files = Theme::fromNodra(*file.theme()).files();
        struct Row {
            const char* what;
            QColor background, text;
        };
        for (const auto& row :
             {Row{"current", files.backgroundCurrent, files.textCurrent},
              Row{"current selected", files.backgroundCurrentSelected, files.textCurrentSelected}}) {
            const std::string where = file.name() + ", " + row.what;
            // Here the ground itself is measured against the row bands, not a text on it: the
            // cursor could carry a readable text and still be hard to find in the list.
            EXPECT_GE(contrastRatio(row.background, files.backgroundNormal), 3.0) << where;
            EXPECT_GE(contrastRatio(row.background, files.backgroundAlternate), 3.0) << where;
            EXPECT_GE(contrastRatio(row.text, row.background), 4.5) << where;
            EXPECT_GE(contrastRatio(files.textMatched, row.background), 3.0) << where << ", match";
        }
        EXPECT_GE(contrastRatio(files.textMatched, files.backgroundNormal), 3.0) << file.name() << ", match";
        EXPECT_GE(contrastRatio(files.textMatched, files.backgroundAlternate), 3.0)
            << file.name() << ", match";
    }
}

// How far apart two colours look: the distance of their CIELAB values (D65). About 2 is the least a person
// notices side by side; text or grounds meant to tell states apart at a glance stay 25 apart.
double colourDistance(const QColor& a, const QColor& b) {
    // Goes from sRGB to linear light, then to XYZ, then to Lab. Alpha is not read, so a
    // translucent ground has to be composited before it is handed in.
    const auto lab = [](const QColor& colour) {
        // Undoes the sRGB curve, which has a straight part near black and a power above it; 0
        // stays 0 and 1 stays 1.
        const auto linear = [](float c) {
            return c <= 0.04045f ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        };
        const double r = linear(colour.redF()), g = linear(colour.greenF()), b = linear(colour.blueF());
        // A cube root, replaced by a straight line for small values. At 0 it gives 16/116, so the
        // lightness below comes out as 116 * 16/116 - 16 = 0 for black.
        const auto f = [](double t) {
            return t > 216.0 / 24389 ? std::cbrt(t) : (24389.0 / 27 * t + 16) / 116;
        };
        // Each sum is divided by the value of the white point. For white the red, green and blue
        // parts are 1, the sum is 0.9505, and the quotient is about 1; the other two axes work
        // alike, so white gets lightness 100 and nearly no colour.
        const double x = f((0.4124 * r + 0.3576 * g + 0.1805 * b) / 0.95047);
        const double y = f(0.2126 * r + 0.7152 * g + 0.0722 * b);
        const double z = f((0.0193 * r + 0.1192 * g + 0.9505 * b) / 1.08883);
        return std::array<double, 3>{116 * y - 16, 500 * (x - y), 200 * (y - z)};
    };
    const auto p = lab(a), q = lab(b);
    // The straight-line distance in three dimensions: black and white lie about 100 apart.
    return std::hypot(p[0] - q[0], p[1] - q[1], p[2] - q[2]);
}

// Each state a row can be in is told apart from every other one in the same window, and a quick-select
// match from the text around it in each state, in every shipped theme: by its ground or by its text. A
// match is drawn in one colour on every row, so it must not read as the text of another state drawn on the
// same ground either (a matched name as a selected one). A list without the keyboard draws its cursor row
// as any other row; a window that is not the key one draws the cursor at half strength.
TEST_F(ShippedResourcesTest, EveryShippedThemeTellsRowStatesApart) {
    constexpr double apart = 25;
    const auto themes = ThemeFile::load(resources().resolve("Themes"));
    EXPECT_EQ(themes.size(), 3u);
    for (const auto& file : themes) {
        const auto files = Theme::fromNodra(*file.theme()).files();
        struct State {
            std::string what;
            QColor ground, text;
        };
        // Composited on the normal ground, because colourDistance ignores alpha and would
        // otherwise see the full colour. The alternate band is not tried in this test.
        const auto half = [&](QColor colour) {
            colour.setAlphaF(colour.alphaF() * 0.5f);
            return composited(colour, files.backgroundNormal);
        };
        const auto ground = [&](const QColor& colour) { return composited(colour, files.backgroundNormal); };
        const std::vector<State> common{
            {"plain", files.backgroundNormal, files.textNormal},
            {"hidden", files.backgroundNormal, files.textHidden},
            {"selected", ground(files.backgroundSelected), files.textSelected},
        };
        // Two sets, since a window is either the key one or not: a full-strength cursor and a
        // half-strength one are not compared with each other. Both sets share the three common
        // states and add two cursor states.
        std::vector<State> key = common, notKey = common;
        key.push_back({"cursor", ground(files.backgroundCurrent), files.textCurrent});
        key.push_back(
            {"cursor selected", ground(files.backgroundCurrentSelected), files.textCurrentSelected});
        notKey.push_back({"cursor, window not key", half(files.backgroundCurrent), files.textCurrent});
        notKey.push_back({"cursor selected, window not key", half(files.backgroundCurrentSelected),
                          files.textCurrentSelected});
        for (const auto* states : {&key, &notKey}) {
            for (std::size_t i = 0; i < states->size(); ++i) {
                const State& a = (*states)[i];
                const std::string where = file.name() + ", " + a.what;
                EXPECT_GE(colourDistance(files.textMatched, a.text), apart)
                    << where << ": match within its name";
                // Starting after i takes each pair once and leaves out a state against itself:
                // five states give ten pairs.
                for (std::size_t j = i + 1; j < states->size(); ++j) {
                    const State& b = (*states)[j];
                    // Different grounds are enough to tell two states apart. Plain and hidden
                    // share one ground, a distance of 0, so their texts have to be 25 apart.
                    const bool grounds = colourDistance(a.ground, b.ground) >= apart;
                    EXPECT_TRUE(grounds || colourDistance(a.text, b.text) >= apart)
                        << where << " / " << b.what;
                    // On clearly different grounds a match cannot be taken for the other state's
                    // text, so the two checks below apply to similar grounds alone.
                    if (grounds)
                        continue;
                    // Checked in both directions: a match in the first row must not look like the
                    // second row's text, nor the other way round.
                    EXPECT_GE(colourDistance(files.textMatched, b.text), apart)
                        << where << ", matched / " << b.what;
                    EXPECT_GE(colourDistance(files.textMatched, a.text), apart)
                        << b.what << ", matched / " << a.what;
                }
            }
        }
    }
}

// Pop-ups draw the theme's texts on the theme's ground, whatever the desktop's palette: in every shipped
// theme each text reads (4.5:1) on what it is drawn on. The search bars' results are drawn on the ground
// and on the selection; the filterable menus' titles on the ground.
TEST_F(ShippedResourcesTest, EveryShippedThemeKeepsPopUpTextsReadable) {
    const auto themes = ThemeFile::load(resources().resolve("Themes"));
    EXPECT_EQ(themes.size(), 3u);
    for (const auto& file : themes) {
        const Theme theme = Theme::fromNodra(*file.theme());
        // A light and a dark desktop.
        for (const QColor desktop : {QColor(0xEF, 0xEF, 0xEF), QColor(0x30, 0x30, 0x30)}) {
            // The pop-up's ground, query ground and menu text come from here, the other texts from
            // the theme's search bar. Running through both desktop colours shows whether the
            // desktop has any say in the result.
            const PopUpColors popUp = PopUpColors::of(theme, desktop);
            const auto& bar = theme.searchBar();
            QColor selection = bar.resultsSelection;
            // The selection is made opaque, so the texts are measured on its full colour and not
            // on a mix with the ground.
            selection.setAlpha(255);
            struct Pair {
                const char* what;
                QColor text, ground;
            };
            // The three result texts appear twice, on the ground and on the selection, because the
            // same colours serve for selected and unselected results.
            const Pair pairs[] = {
                {"menu title", popUp.text, popUp.ground},
                {"query", bar.queryText, popUp.queryGround},
                {"query placeholder", bar.queryPlaceholderText, popUp.queryGround},
                {"result", bar.resultsText, popUp.ground},
                {"result subtitle", bar.resultsSubtitle, popUp.ground},
                {"result match", bar.resultsHighlighting, popUp.ground},
                {"selected result", bar.resultsText, selection},
                {"selected result subtitle", bar.resultsSubtitle, selection},
                {"selected result match", bar.resultsHighlighting, selection},
            };
            // An empty field's placeholder does not read as a query typed.
            EXPECT_GE(colourDistance(bar.queryPlaceholderText, bar.queryText), 25)
                << file.name() << ", placeholder";
            // The message names the desktop colour too, since a pair might fail under one desktop
            // and pass under the other.
            for (const auto& pair : pairs)
                EXPECT_GE(contrastRatio(pair.text, pair.ground), 4.5)
                    << file.name() << ", " << pair.what << ": " << pair.text.name().toStdString() << " on "
                    << pair.ground.name().toStdString() << ", desktop " << desktop.name().toStdString();
        }
    }
}

} // namespace
} // namespace tovra
