/*
 * Checks how a Theme gets its colours: from a nodra value, where a missing or unusable key falls
 * back along a chain to a base colour or a fixed one, and from a set of system colours.
 * expectBaseChains holds the table of chain ends and is run with given and with default base
 * colours. Later tests put light and dark appearances on widgets and on the application, then
 * check contrast and blending. The application's appearance is shared by the whole process, so the
 * test that sets it must find it unset and clear it again.
 */
#include "TovraApi/Theme/Theme.h"

#include "TovraApi/Theme/ColorLevels.h"

#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QMessageBox>
#include <QPalette>
#include <QToolTip>
#include <QWidget>
#include <gtest/gtest.h>

namespace tovra {
namespace {

// The config options let these texts leave out the outer braces and the quotes around keys.
nodra::ValuePtr parse(const std::string& text) {
    return nodra::parse(text, nodra::Options::config);
}

const QColor white(255, 255, 255);
// Built from 0.5 as a float: QColor compares its 16-bit channels, so QColor(128, 128, 128) would
// differ slightly and fail the exact comparisons below.
const QColor grey = QColor::fromRgbF(0.5f, 0.5f, 0.5f);
const QColor black(0, 0, 0);
// Black with alpha 0. It is not equal to black, so a field that must be transparent cannot pass by
// being opaque black.
const QColor clear(0, 0, 0, 0);
const QColor red(255, 0, 0);

// Every colour field of a theme with where its chain must end: the base background, separator or
// text, or a fixed colour.
void expectBaseChains(const Theme& theme, const QColor& bg, const QColor& sep, const QColor& text) {
    // Each row holds the colour read from the theme and the colour its chain must end at. A few
    // rows name clear, red or grey whatever the arguments are: these chains do not reach a base
    // colour, so a changed base must leave them alone. The same field name can end differently by
    // section: progressBar.progress ends at the background, asyncProgressBar.progress at the text.
    const std::pair<const char*, std::pair<QColor, QColor>> fields[] = {
        {"base.background", {theme.base().background, bg}},
        {"base.separator", {theme.base().separator, sep}},
        {"base.text", {theme.base().text, text}},
        {"textEditor.background", {theme.textEditor().background, bg}},
        {"textEditor.error", {theme.textEditor().error, bg}},
        {"textEditor.warning", {theme.textEditor().warning, bg}},
        {"textEditor.text", {theme.textEditor().text, text}},
        {"textEditor.keyword", {theme.textEditor().keyword, text}},
        {"textEditor.comment", {theme.textEditor().comment, text}},
        {"textEditor.identifier", {theme.textEditor().identifier, text}},
        {"textEditor.stringLiteral", {theme.textEditor().stringLiteral, text}},
        {"textEditor.numberLiteral", {theme.textEditor().numberLiteral, text}},
        {"textEditor.colorLiteral", {theme.textEditor().colorLiteral, text}},
        {"textEditor.gutterBackground", {theme.textEditor().gutterBackground, bg}},
        {"textEditor.gutterText", {theme.textEditor().gutterText, text}},
        {"titleBar.background", {theme.titleBar().background, bg}},
        {"titleBar.text", {theme.titleBar().text, text}},
        {"titleBar.separator", {theme.titleBar().separator, clear}},
        {"asyncProgressBar.border", {theme.asyncProgressBar().border, bg}},
        {"asyncProgressBar.progress", {theme.asyncProgressBar().progress, text}},
        {"asyncProgressBar.itemProgress", {theme.asyncProgressBar().itemProgress, text}},
        {"files.backgroundNormal", {theme.files().backgroundNormal, bg}},
        {"files.backgroundAlternate", {theme.files().backgroundAlternate, bg}},
        {"files.backgroundCurrent", {theme.files().backgroundCurrent, bg}},
        {"files.backgroundSelected", {theme.files().backgroundSelected, bg}},
        {"files.backgroundCurrentSelected", {theme.files().backgroundCurrentSelected, bg}},
        {"files.textNormal", {theme.files().textNormal, text}},
        {"files.textCurrent", {theme.files().textCurrent, text}},
        {"files.textSelected", {theme.files().textSelected, text}},
        {"files.textMatched", {theme.files().textMatched, text}},
        {"files.textCurrentSelected", {theme.files().textCurrentSelected, text}},
        {"files.textHidden", {theme.files().textHidden, text}},
        {"files.dragDropSelectionColor", {theme.files().dragDropSelectionColor, text}},
        {"breadcrumbs.background", {theme.breadcrumbs().background, bg}},
        {"breadcrumbs.color1", {theme.breadcrumbs().color1, bg}},
        {"breadcrumbs.color2", {theme.breadcrumbs().color2, bg}},
        {"breadcrumbs.color3", {theme.breadcrumbs().color3, bg}},
        {"breadcrumbs.text", {theme.breadcrumbs().text, text}},
        {"breadcrumbs.separator", {theme.breadcrumbs().separator, sep}},
        {"actionBar.background", {theme.actionBar().background, bg}},
        {"actionBar.separator", {theme.actionBar().separator, sep}},
        {"actionBar.buttonBackground", {theme.actionBar().buttonBackground, bg}},
        {"actionBar.buttonHotkey", {theme.actionBar().buttonHotkey, text}},
        {"actionBar.buttonText", {theme.actionBar().buttonText, text}},
        {"tableHeader.background", {theme.tableHeader().background, bg}},
        {"tableHeader.text", {theme.tableHeader().text, text}},
        {"tableHeader.separator", {theme.tableHeader().separator, sep}},
        {"tableHeader.pressedBackground", {theme.tableHeader().pressedBackground, bg}},
        {"tabs.background", {theme.tabs().background, bg}},
        {"tabs.separator", {theme.tabs().separator, sep}},
        {"tabs.inactiveBackground", {theme.tabs().inactiveBackground, bg}},
        {"tabs.inactiveText", {theme.tabs().inactiveText, text}},
        {"tabs.activeBackground", {theme.tabs().activeBackground, bg}},
        {"tabs.activeText", {theme.tabs().activeText, text}},
        {"statusBar.background", {theme.statusBar().background, bg}},
        {"statusBar.text", {theme.statusBar().text, text}},
        {"statusBar.borderColor", {theme.statusBar().borderColor, sep}},
        {"statusBar.quickSelect", {theme.statusBar().quickSelectNoResultsHighlighting, red}},
        {"terminal.caretBackground", {theme.terminal().caretBackground, bg}},
        {"terminal.caretText", {theme.terminal().caretText, text}},
        {"searchBar.queryBackground", {theme.searchBar().queryBackground, clear}},
        {"searchBar.queryBorder", {theme.searchBar().queryBorder, sep}},
        {"searchBar.queryText", {theme.searchBar().queryText, text}},
        {"searchBar.queryPlaceholderText", {theme.searchBar().queryPlaceholderText, text}},
        {"searchBar.rowSeparatorColor", {theme.searchBar().rowSeparatorColor, sep}},
        {"searchBar.resultsText", {theme.searchBar().resultsText, text}},
        {"searchBar.resultsHighlighting", {theme.searchBar().resultsHighlighting, red}},
        {"searchBar.resultsSubtitle", {theme.searchBar().resultsSubtitle, text}},
        {"searchBar.resultsSelection", {theme.searchBar().resultsSelection, grey}},
        {"progressBar.progress", {theme.progressBar().progress, bg}},
        {"progressBar.border", {theme.progressBar().border, sep}},
    };
    for (const auto& [name, colors] : fields)
        EXPECT_EQ(colors.first, colors.second) << name;
    EXPECT_EQ(theme.files().dragDropSelectionWidth, 1.0f);
    EXPECT_TRUE(theme.searchBar().showRowSeparator);
    EXPECT_EQ(theme.searchBar().material, "popover");
    // The palette must exist before it is dereferenced below. It is made of four copies of the
    // text colour, and equal colours give no blends, so the count stays 4.
    ASSERT_TRUE(theme.highlighting());
    EXPECT_EQ(theme.highlighting()->count(), 4u);
    for (std::int64_t i = 0; i < 4; ++i)
        EXPECT_EQ((*theme.highlighting())[ThemeHighlighting::Index(i)], text);
}

// Three different colours, so that a chain ending at the wrong base colour shows. The quoted and
// the unquoted hex form must read alike.
TEST(ThemeTest, ThreeBaseColoursFeedEveryChain) {
    const auto value = parse("base: {background: #112233, separator: \"#445566\", text: #778899}");
    const Theme theme = Theme::fromNodra(*value);
    expectBaseChains(theme, QColor(0x11, 0x22, 0x33), QColor(0x44, 0x55, 0x66), QColor(0x77, 0x88, 0x99));
    EXPECT_FALSE(theme.appearance());
}

TEST(ThemeTest, EmptyOrNonObjectValueGivesTheDefaults) {
    // An empty text, an array and a number: none has a key to look up, and the theme must fall
    // back to white, grey and black instead of throwing.
    for (const auto& value :
         std::vector<nodra::ValuePtr>{parse(""), nodra::parse("[1, 2]"), nodra::parse("3")}) {
        const Theme theme = Theme::fromNodra(*value);
        expectBaseChains(theme, white, grey, black);
        EXPECT_FALSE(theme.appearance());
    }
}

// A wrong case, an unknown word and a value that is not text give no appearance, rather than an
// error or the nearest match.
TEST(ThemeTest, AppearanceIsCaseSensitive) {
    const std::pair<const char*, std::optional<ThemeAppearance>> cases[] = {
        {"base: {appearance: \"dark\"}", ThemeAppearance::dark},
        {"base: {appearance: \"light\"}", ThemeAppearance::light},
        {"base: {appearance: \"Dark\"}", std::nullopt},
        {"base: {appearance: \"default\"}", std::nullopt},
        {"base: {appearance: 1}", std::nullopt},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(Theme::fromNodra(*parse(text)).appearance(), expected) << text;
}

TEST(ThemeTest, KeysFollowTheirOwnChains) {
    // Each colour has its own last digit, so a result tells which key it was taken from.
    const auto value = parse(R"(
        base: {background: #000001, text: #000002, separator: true}
        files: {background: {selected: #000003},
                text: {current: #000004, selected: #000005, normal: #000006}}
        breadcrumbs: {color1: #000007, color2: #000008}
        statusBar: {separator: #000009, borderColor: #00000a}
        searchBar: {material: "dark", rowSeparator: {show: false}}
    )");
    const Theme theme = Theme::fromNodra(*value);
    EXPECT_EQ(theme.base().separator, grey); // not a colour: its default
    // For the background just selected is given, so current with selected takes it (3), while
    // current alone passes on to the base background (1).
    EXPECT_EQ(theme.files().backgroundCurrentSelected, QColor(0, 0, 3));
    EXPECT_EQ(theme.files().backgroundCurrent, QColor(0, 0, 1));
    // Here current (4) and selected (5) are both given, and current wins.
    EXPECT_EQ(theme.files().textCurrentSelected, QColor(0, 0, 4));
    // color3 falls back to color1 (7), not to its neighbour color2 (8).
    EXPECT_EQ(theme.breadcrumbs().color3, QColor(0, 0, 7));
    // Both keys are present: separator (9) is taken before borderColor (10), though the field
    // bears the latter's name.
    EXPECT_EQ(theme.statusBar().borderColor, QColor(0, 0, 9));
    EXPECT_EQ(theme.searchBar().material, "popover");
    EXPECT_FALSE(theme.searchBar().showRowSeparator);
    // No highlighting keys: four copies of files.text.normal.
    ASSERT_TRUE(theme.highlighting());
    EXPECT_EQ(theme.highlighting()->count(), 4u);
    // Index::package is 3, the last of the four. The 6 is files.text.normal and not the base text,
    // which is 2.
    EXPECT_EQ((*theme.highlighting())[ThemeHighlighting::Index::package], QColor(0, 0, 6));
}

TEST(ThemeTest, ParsedDocumentReadsAsItsRoot) {
    const auto document = nodra::parse("base: {text: #010203}", nodra::Options::config);
    EXPECT_EQ(Theme::fromNodra(*document).files().textHidden, QColor(1, 2, 3));
}

TEST(ThemeTest, SystemThemeFollowsTheGivenColours) {
    SystemColors colors;
    colors.controlBackground = QColor(1, 0, 0);
    colors.alternatingContentBackground1 = QColor(10, 10, 10);
    colors.alternatingContentBackground2 = QColor(100, 100, 100);
    colors.windowFrameText = QColor(200, 200, 200);
    colors.controlAccent = QColor(0, 0, 9);
    colors.highlight = QColor(0, 0, 8);

    const Theme theme = Theme::system(*parse("files: {text: {highlighting1: #ff0000}}"), colors);
    EXPECT_FALSE(theme.appearance());
    EXPECT_EQ(theme.base().background, QColor(1, 0, 0));
    EXPECT_EQ(theme.files().backgroundNormal, clear);
    EXPECT_EQ(theme.files().backgroundAlternate, QColor(100, 100, 100));
    EXPECT_EQ(theme.tabs().inactiveBackground, QColor(10, 10, 10));
    EXPECT_EQ(theme.breadcrumbs().color1, QColor(10, 10, 10));
    // color2 mixes 15 percent of white into the second alternating colour: 100 / 255 is 0.392,
    // times 0.85 plus 0.15 gives 0.483. color3 takes 30 percent and comes to 0.575.
    EXPECT_NEAR(theme.breadcrumbs().color2.redF(), 100 / 255.0 * 0.85 + 0.15, 1e-3);
    EXPECT_NEAR(theme.breadcrumbs().color3.redF(), 100 / 255.0 * 0.7 + 0.3, 1e-3);
    // The border goes the other way, 30 percent towards black: 0.784 times 0.7 is 0.549.
    EXPECT_NEAR(theme.asyncProgressBar().border.redF(), 200 / 255.0 * 0.7, 1e-3);
    EXPECT_EQ(theme.files().textSelected, QColor(0, 0, 9));
    EXPECT_EQ(theme.statusBar().quickSelectNoResultsHighlighting, QColor(0, 0, 8));
    EXPECT_EQ(theme.terminal().caretText, white);
    EXPECT_TRUE(theme.searchBar().showRowSeparator);
    // Red and three blacks: the palette holds the blends between them.
    ASSERT_TRUE(theme.highlighting());
    EXPECT_EQ((*theme.highlighting())[ThemeHighlighting::Index(0)], red);
    EXPECT_GT(theme.highlighting()->count(), 4u);
}

TEST(ThemeTest, AppearanceOfWidgets) {
    QWidget window;
    // Declared after window, so it is destroyed first. A QWidget deletes the children it still
    // has, which must not happen to one on the stack.
    QWidget child(&window);
    // child has no appearance of its own yet and takes the window's dark one. Light set on child
    // then wins over that, and nullopt takes child's own setting away, so the window's counts
    // again.
    ThemeAppearances::applyAppearance(window, ThemeAppearance::dark);
    EXPECT_TRUE(ThemeAppearances::hasDarkAppearance(child));
    ThemeAppearances::applyAppearance(child, ThemeAppearance::light);
    EXPECT_FALSE(ThemeAppearances::hasDarkAppearance(child));
    ThemeAppearances::applyAppearance(child, std::nullopt);
    EXPECT_EQ(ThemeAppearances::effectiveAppearance(child), ThemeAppearance::dark);

    // Without an appearance the palette decides.
    QWidget plain;
    QPalette palette;
    // The window colour alone changes between the two checks: 20 of 255 is read as dark, 240 as
    // light.
    palette.setColor(QPalette::Window, QColor(20, 20, 20));
    plain.setPalette(palette);
    EXPECT_TRUE(ThemeAppearances::hasDarkAppearance(plain));
    palette.setColor(QPalette::Window, QColor(240, 240, 240));
    plain.setPalette(palette);
    EXPECT_FALSE(ThemeAppearances::hasDarkAppearance(plain));
}

// Text on its background in every state of the standard widgets: 4.5:1, disabled text 3:1.
TEST(ThemeTest, AppearancePalettesKeepTextReadable) {
    struct Pair {
        QPalette::ColorRole text, background;
    };
    // Text roles are also checked on backgrounds other than their own, such as WindowText on
    // Button and Text on Window, so changing one colour of a palette can break several rows.
    const Pair pairs[] = {
        {QPalette::WindowText, QPalette::Window},
        {QPalette::WindowText, QPalette::Button},
        {QPalette::Text, QPalette::Base},
        {QPalette::Text, QPalette::AlternateBase},
        {QPalette::Text, QPalette::Window},
        {QPalette::ButtonText, QPalette::Button},
        {QPalette::HighlightedText, QPalette::Highlight},
        {QPalette::ToolTipText, QPalette::ToolTipBase},
        {QPalette::PlaceholderText, QPalette::Base},
        {QPalette::Link, QPalette::Base},
        {QPalette::LinkVisited, QPalette::Base},
    };
    for (const auto appearance : {ThemeAppearance::dark, ThemeAppearance::light}) {
        const QPalette palette = ThemeAppearances::palette(appearance);
        const bool dark = appearance == ThemeAppearance::dark;
        for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            const double least = group == QPalette::Disabled ? 3.0 : 4.5;
            for (const auto& pair : pairs) {
                // Links have no limit in the disabled group; in the active and inactive groups
                // they are checked at 4.5.
                if (group == QPalette::Disabled &&
                    (pair.text == QPalette::Link || pair.text == QPalette::LinkVisited))
                    continue;
                const QColor text = palette.color(group, pair.text);
                const QColor background = palette.color(group, pair.background);
                EXPECT_GE(contrastRatio(text, background), least)
                    << (dark ? "dark" : "light") << " group " << group << ": " << text.name().toStdString()
                    << " on " << background.name().toStdString();
            }
            // Contrast alone would also pass with the two palettes swapped, so the backgrounds
            // must lie on the right side: below a luminance of 0.18 for dark, at or above it for
            // light.
            for (const auto background : {QPalette::Window, QPalette::Base, QPalette::Button})
                EXPECT_EQ(relativeLuminance(palette.color(group, background)) < 0.18, dark)
                    << (dark ? "dark" : "light") << " background role " << background;
        }
    }
}

// The application's appearance reaches windows that never asked for one (dialogs, menus, alerts, those
// made later), tool tips, and windows that took the same appearance, on every change, shown or not;
// nothing brings the desktop's palette back. A window given another appearance keeps it.
TEST(ThemeTest, ApplicationAppearanceReachesEveryWindow) {
    // The application's appearance outlives a test, so one that left it set would spoil the
    // desktop colours read next.
    ASSERT_FALSE(ThemeAppearances::applicationAppearance());
    // Read before the first change; the end of the test compares with these to show that clearing
    // the appearance restores them.
    const QColor desktopWindow = QApplication::palette().color(QPalette::Window);
    const QColor desktopText = QApplication::palette().color(QPalette::Text);
    const QColor darkWindow = ThemeAppearances::palette(ThemeAppearance::dark).color(QPalette::Window);
    const QColor lightWindow = ThemeAppearances::palette(ThemeAppearance::light).color(QPalette::Window);
    // With equal window colours the checks below could not tell one appearance from the other.
    ASSERT_NE(darkWindow, lightWindow);

    QWidget mainWindow;
    // sheet, menu and later alert are children of mainWindow that live on the stack. Declared
    // after it, they are destroyed before it, so it does not delete them itself.
    QDialog sheet(&mainWindow);
    QMenu menu(&mainWindow);
    QWidget fixedDark;
    ThemeAppearances::applyAppearance(fixedDark, ThemeAppearance::dark);
    // Widgets hear of the application's palette through posted events.
    const auto windowColour = [](const QWidget& widget) {
        QApplication::processEvents();
        return widget.palette().color(QPalette::Window);
    };

    ThemeAppearances::applyApplicationAppearance(ThemeAppearance::dark);
    ThemeAppearances::applyAppearance(mainWindow, ThemeAppearance::dark);
    // Made after the change, so it has to start out with the dark palette instead of being told of
    // it.
    QMessageBox alert(QMessageBox::Warning, "Title", "Text", QMessageBox::Ok, &mainWindow);
    for (const QWidget* widget :
         {static_cast<const QWidget*>(&mainWindow), static_cast<const QWidget*>(&sheet),
          static_cast<const QWidget*>(&menu), static_cast<const QWidget*>(&alert),
          static_cast<const QWidget*>(&fixedDark)})
        EXPECT_EQ(windowColour(*widget), darkWindow) << widget->metaObject()->className();
    EXPECT_EQ(QToolTip::palette().color(QPalette::ToolTipBase),
              ThemeAppearances::palette(ThemeAppearance::dark).color(QPalette::ToolTipBase));
    EXPECT_TRUE(ThemeAppearances::hasDarkAppearance(mainWindow));

    // A reload to another appearance: the main window applies it again, the rest follow on their own.
    ThemeAppearances::applyApplicationAppearance(ThemeAppearance::light);
    ThemeAppearances::applyAppearance(mainWindow, ThemeAppearance::light);
    for (const QWidget* widget :
         {static_cast<const QWidget*>(&mainWindow), static_cast<const QWidget*>(&sheet),
          static_cast<const QWidget*>(&menu), static_cast<const QWidget*>(&alert)})
        EXPECT_EQ(windowColour(*widget), lightWindow) << widget->metaObject()->className();
    EXPECT_EQ(windowColour(fixedDark), darkWindow);
    EXPECT_FALSE(ThemeAppearances::hasDarkAppearance(mainWindow));

    ThemeAppearances::applyApplicationAppearance(std::nullopt);
    // The main window's own setting is taken back as well; menu never had one and follows by
    // itself. Clearing both also leaves the process as the first assertion of this test wants it.
    ThemeAppearances::applyAppearance(mainWindow, std::nullopt);
    EXPECT_FALSE(ThemeAppearances::applicationAppearance());
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), desktopWindow);
    EXPECT_EQ(QApplication::palette().color(QPalette::Text), desktopText);
    EXPECT_EQ(windowColour(mainWindow), desktopWindow);
    EXPECT_EQ(windowColour(menu), desktopWindow);
    EXPECT_EQ(windowColour(fixedDark), darkWindow);
}

TEST(ThemeTest, ContrastFollowsLuminance) {
    // The ratio is (lighter + 0.05) / (darker + 0.05) on luminance: white against black is 1.05 /
    // 0.05 = 21, and equal colours give 1, the least there is.
    EXPECT_NEAR(contrastRatio(black, white), 21.0, 1e-9);
    EXPECT_NEAR(contrastRatio(white, white), 1.0, 1e-9);
    // Black on a cyan bar half painted over navy: about 2.5:1.
    const QColor bar = composited(QColor(0x00, 0x9C, 0x9C, 128), QColor(0x00, 0x00, 0x80));
    // Alpha 128 is about 0.502. Green is 156 * 0.502 = 78, which is 0x4E; blue is 156 * 0.502 +
    // 128 * 0.498 = 142, which is 0x8E. The tolerance of 1 leaves room for rounding.
    EXPECT_NEAR(bar.green(), 0x4E, 1);
    EXPECT_NEAR(bar.blue(), 0x8E, 1);
    EXPECT_NEAR(contrastRatio(black, bar), 2.5, 0.1);
}

TEST(ThemeTest, LevelsBlendTowardsWhiteOrBlackAlphaIncluded) {
    const QColor halfRed(200, 40, 0, 100);
    // Alpha moves with the other channels, as the white and black ends are opaque. Half way up
    // from (100, 0, 0, 0), red is (100 + 255) / 2 = 177.5 and the rest 127.5, hence 178 and 128.
    // Half way down, 100, 200 and 50 become 50, 100 and 25, and alpha stays 255. Levels outside 0
    // to 1 act as the nearest end: 4.0 as 1, -1.0 as 0.
    struct Case {
        const char* what;
        QColor actual, expected;
    } cases[] = {
        {"level 0 keeps", highlightWithLevel(halfRed, 0.0), halfRed},
        {"level 1 is white", highlightWithLevel(halfRed, 1.0), white},
        {"level 1 is black", shadowWithLevel(halfRed, 1.0), black},
        {"half way up", highlightWithLevel(QColor(100, 0, 0, 0), 0.5), QColor(178, 128, 128, 128)},
        {"half way down", shadowWithLevel(QColor(100, 200, 50, 255), 0.5), QColor(50, 100, 25, 255)},
        {"above 1 clamps", shadowWithLevel(white, 4.0), black},
        {"below 0 clamps", highlightWithLevel(black, -1.0), black},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(c.actual.red(), c.expected.red(), 1) << c.what;
        EXPECT_NEAR(c.actual.green(), c.expected.green(), 1) << c.what;
        EXPECT_NEAR(c.actual.blue(), c.expected.blue(), 1) << c.what;
        EXPECT_NEAR(c.actual.alpha(), c.expected.alpha(), 1) << c.what;
    }
}

} // namespace
} // namespace tovra
