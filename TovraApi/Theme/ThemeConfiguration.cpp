/*
 * Builds the keys a theme can set and links their defaults into chains, so a theme that sets only
 * a few values still gives a result for the rest. Keys live in function-local statics, so a getter
 * hands out the same object on each call. When a default is another key, that key's getter runs
 * first, so building one colour also builds the chain behind it. Colours come from one macro
 * table, and the string, number and switch keys are written out after it. The declaredKeys
 * functions call these getters and gather the results into one type-erased list per section.
 */
#include "TovraApi/Theme/ThemeConfiguration.h"

namespace tovra {

namespace {

using T = KeyDoc::TypeConstraints;

// The end of the background chains: with an empty theme, any key whose defaults lead to
// Base::background resolves to this.
QColor white() {
    return QColor(255, 255, 255);
}
// Half intensity is given as a fraction because it is not a whole 8-bit step: 128/255 is about
// 0.502, so QColor(128, 128, 128) would not compare equal to this colour. It ends the
// Base::separator chain and is also the fixed default of SearchBar::resultsSelection.
QColor grey() {
    return QColor::fromRgbF(0.5f, 0.5f, 0.5f);
}
// Opaque, since the three-argument constructor sets alpha to 255. Keys whose defaults lead to
// Base::text end here.
QColor black() {
    return QColor(0, 0, 0);
}
// Alpha 0 makes this fully transparent, yet it is still a valid QColor, unlike a
// default-constructed one. Used as a default, it means "draw nothing visible" without a special
// case for a missing colour.
QColor clear() {
    return QColor(0, 0, 0, 0);
}
// A fixed default for highlights that must stand out even when the theme sets nothing: the status
// bar's no-results colour and the search bar's match colour.
QColor red() {
    return QColor(255, 0, 0);
}

// The keys a section declares, in the order given.
template <class... Keys> std::vector<AnyConfigurationKey> erased(const Keys&... keys) {
    // Keys of different value types can share the vector because each is reduced to
    // AnyConfigurationKey first. A braced list is evaluated left to right, so the getters' order
    // is kept; an empty pack gives an empty vector.
    return {keys.erased()...};
}

} // namespace

// The default-constructed path adds no part in front of a section's name, so "base" or "files" is
// looked up directly in the root object.
const ConfigurationPath& ThemeConfiguration::basePathValue() {
    // A local static is made on first use, which keeps it independent of the initialisation order
    // of other source files, and the returned reference stays valid until the program exits.
    static const ConfigurationPath path;
    return path;
}

// The colour keys of a theme file, one row each: section, getter, the key's path below the section (the
// arguments of a ConfigurationPath), its default (a fixed colour or another key of the file) and its
// documentation. Each getter makes its key once.
#define COLOR_KEY(Section, getter, path, fallback, doc)                                                      \
    const ConfigurationKey<QColor>& ThemeConfiguration::Section::getter() {                                  \
        static const auto key = colorKey(ConfigurationPath path, fallback, KeyDoc(doc, T::color));           \
        return key;                                                                                          \
    }

// The parentheses round a path keep the comma of a braced list such as {"literal", "string"} from
// splitting the macro's arguments; pasted after ConfigurationPath, they become its constructor
// call. A default that names a getter is evaluated while this key's own static is being
// initialised, so a chain must never lead back to itself: re-entering that initialisation is
// undefined behaviour. With an empty theme, Files::backgroundCurrentSelected goes through
// backgroundSelected, backgroundNormal and Base::background and ends in white.
COLOR_KEY(Base, background, ("background"), white(), "Common background color")
COLOR_KEY(Base, separator, ("separator"), grey(), "Common separator color")
COLOR_KEY(Base, text, ("text"), black(), "Common text color")

COLOR_KEY(TextEditor, background, ("background"), Base::background(), "Background color")
COLOR_KEY(TextEditor, error, ("error"), Base::background(), "Error highlighting color")
COLOR_KEY(TextEditor, warning, ("warning"), Base::background(), "Warning highlighting color")
COLOR_KEY(TextEditor, text, ("text"), Base::text(), "Text color")
COLOR_KEY(TextEditor, keyword, ("keyword"), TextEditor::text(), "Keyword text color")
COLOR_KEY(TextEditor, comment, ("comment"), TextEditor::text(), "Comment text color")
COLOR_KEY(TextEditor, identifier, ("identifier"), TextEditor::text(), "Identifier text color")
COLOR_KEY(TextEditor, stringLiteral, ({"literal", "string"}), TextEditor::text(), "String literal text color")
COLOR_KEY(TextEditor, numberLiteral, ({"literal", "number"}), TextEditor::text(), "Number literal text color")
COLOR_KEY(TextEditor, colorLiteral, ({"literal", "color"}), TextEditor::text(), "Color literal text color")
COLOR_KEY(TextEditor, gutterBackground, ({"gutter", "background"}), Base::background(),
          "Gutter background color")
COLOR_KEY(TextEditor, gutterText, ({"gutter", "text"}), Base::text(), "Gutter text color")

COLOR_KEY(Terminal, caretBackground, ({"caret", "background"}), Base::background(), "Caret background color")
COLOR_KEY(Terminal, caretText, ({"caret", "text"}), Base::text(), "Caret text color")

COLOR_KEY(TitleBar, background, ("background"), Base::background(), "Title bar background color")
COLOR_KEY(TitleBar, text, ("text"), Base::text(), "Title bar text color")
COLOR_KEY(TitleBar, separator, ("separator"), clear(), "Title bar separator color")

COLOR_KEY(AsyncProgressBar, border, ("border"), Base::background(), "Progress bar border color")
COLOR_KEY(AsyncProgressBar, progress, ("progress"), Base::text(), "Progress color")
COLOR_KEY(AsyncProgressBar, itemProgress, ("itemProgress"), Base::text(), "Current item progress color")

COLOR_KEY(Files, backgroundNormal, ({"background", "normal"}), Base::background(), "Normal background color")
COLOR_KEY(Files, backgroundAlternate, ({"background", "alternate"}), Files::backgroundNormal(),
          "Alternate background color")
COLOR_KEY(Files, backgroundCurrent, ({"background", "current"}), Files::backgroundNormal(),
          "Current item background color")
COLOR_KEY(Files, backgroundSelected, ({"background", "selected"}), Files::backgroundNormal(),
          "Selected item background color")
COLOR_KEY(Files, backgroundCurrentSelected, ({"background", "currentSelected"}), Files::backgroundSelected(),
          "Current & selected item background color")
COLOR_KEY(Files, textNormal, ({"text", "normal"}), Base::text(), "Text color for the ordinary item")
COLOR_KEY(Files, textCurrent, ({"text", "current"}), Files::textNormal(), "Current item text color")
COLOR_KEY(Files, textSelected, ({"text", "selected"}), Files::textNormal(), "Selected item text color")
COLOR_KEY(Files, textMatched, ({"text", "matched"}), Files::textNormal(), "Matched item text color")
COLOR_KEY(Files, textCurrentSelected, ({"text", "currentSelected"}), Files::textCurrent(),
          "Current & selected item text color")
COLOR_KEY(Files, dragDropSelectionColor, ({"dragDropSelection", "color"}), Files::textNormal(),
          "Drag-dropped item text color")
COLOR_KEY(Files, textHidden, ({"text", "hidden"}), Files::textNormal(), "Hidden item text color")
COLOR_KEY(Files, textHighlighting1, ({"text", "highlighting1"}), Files::textNormal(),
          "First highlighting base color")
COLOR_KEY(Files, textHighlighting2, ({"text", "highlighting2"}), Files::textNormal(),
          "Second highlighting base color")
COLOR_KEY(Files, textHighlighting3, ({"text", "highlighting3"}), Files::textNormal(),
          "Third highlighting base color")
COLOR_KEY(Files, textHighlighting4, ({"text", "highlighting4"}), Files::textNormal(),
          "Fourth highlighting base color")

COLOR_KEY(Breadcrumbs, background, ("background"), Base::background(), "Breadcrumbs background color")
COLOR_KEY(Breadcrumbs, color1, ("color1"), Breadcrumbs::background(), "Breadcrumbs default section color")
COLOR_KEY(Breadcrumbs, color2, ("color2"), Breadcrumbs::color1(), "Breadcrumbs section 2 color")
COLOR_KEY(Breadcrumbs, color3, ("color3"), Breadcrumbs::color1(), "Breadcrumbs section 3 color")
COLOR_KEY(Breadcrumbs, text, ("text"), Base::text(), "Breadcrumbs text color")
COLOR_KEY(Breadcrumbs, separator, ("separator"), Base::separator(), "Breadcrumbs separator color")

COLOR_KEY(StatusBar, background, ("background"), Base::background(), "Status bar background color")
COLOR_KEY(StatusBar, text, ("text"), Base::text(), "Status bar text color")
COLOR_KEY(StatusBar, separator, ("separator"), Base::separator(), "Status bar separator color")
COLOR_KEY(StatusBar, quickSelectNoResultsHighlighting, ("quickSelectNoResultsHighlighting"), red(),
          "Quick Select no results highlighting")

COLOR_KEY(TableHeader, background, ("background"), Base::background(), "Table header background color")
COLOR_KEY(TableHeader, text, ("text"), Base::text(), "Table header text color")
COLOR_KEY(TableHeader, separator, ("separator"), Base::separator(), "Table header separator color")
COLOR_KEY(TableHeader, pressedBackground, ({"pressed", "background"}), TableHeader::background(),
          "Pressed tab header background color")

COLOR_KEY(ActionBar, background, ("background"), Base::background(), "Action bar background color")
COLOR_KEY(ActionBar, separator, ("separator"), Base::separator(), "Action bar separator color")
COLOR_KEY(ActionBar, buttonBackground, ({"button", "background"}), Base::background(),
          "Action bar button background color")
COLOR_KEY(ActionBar, buttonHotkey, ({"button", "hotkey"}), Base::text(),
          "Action bar button hotkey text color")
COLOR_KEY(ActionBar, buttonText, ({"button", "text"}), Base::text(), "Action bar button text color")

COLOR_KEY(SearchBar, borderColor, ({"border", "color"}), clear(), "Search bar border color")
COLOR_KEY(SearchBar, queryBackground, ({"query", "background"}), clear(), "Search bar query background color")
COLOR_KEY(SearchBar, queryBorder, ({"query", "border"}), Base::separator(), "Search bar query border color")
COLOR_KEY(SearchBar, queryText, ({"query", "text"}), Base::text(), "Search bar query text color")
COLOR_KEY(SearchBar, queryPlaceholderText, ({"query", "placeholder"}), SearchBar::queryText(),
          "Search bar query placeholder text color")
COLOR_KEY(SearchBar, rowSeparatorColor, ({"rowSeparator", "color"}), Base::separator(),
          "Row separator line color")
COLOR_KEY(SearchBar, resultsText, ({"results", "text"}), Base::text(), "Result text color")
COLOR_KEY(SearchBar, resultsHighlighting, ({"results", "highlighting"}), red(),
          "Result match highlighting color")
COLOR_KEY(SearchBar, resultsSubtitle, ({"results", "subtitle"}), SearchBar::resultsText(),
          "Result subtitle color")
COLOR_KEY(SearchBar, resultsSelection, ({"results", "selection"}), grey(),
          "Result selection background color")

COLOR_KEY(Tabs, background, ("background"), Base::background(), "Tab row background color")
COLOR_KEY(Tabs, separator, ("separator"), Base::separator(), "Tab separator color")
COLOR_KEY(Tabs, inactiveBackground, ({"inactive", "background"}), Base::background(),
          "Inactive tab background color")
COLOR_KEY(Tabs, inactiveText, ({"inactive", "text"}), Base::text(), "Inactive tab text color")
COLOR_KEY(Tabs, activeBackground, ({"active", "background"}), Base::background(),
          "Active tab background color")
COLOR_KEY(Tabs, activeText, ({"active", "text"}), Base::text(), "Active tab text color")

COLOR_KEY(ProgressBar, progress, ("progress"), Base::background(), "Progress color")
COLOR_KEY(ProgressBar, border, ("border"), Base::separator(), "Progress bar border color")

#undef COLOR_KEY

// The keys of other types.
const ConfigurationKey<std::string>& ThemeConfiguration::Base::appearance() {
    // The list of strings belongs to the documentation object, while the default is passed
    // separately, so the two have to be kept in step by hand: "default" appears in both.
    static const auto key = stringKey(
        "appearance", std::string("default"),
        KeyDoc("Window appearance", T::string, std::vector<std::string>{"default", "light", "dark"}));
    return key;
}

// Its path shares the "dragDropSelection" object with the frame's colour key, so a theme can set
// either one alone. The default is a fixed 1.0, not another key.
const ConfigurationKey<float>& ThemeConfiguration::Files::dragDropSelectionWidth() {
    static const auto key =
        floatKey({"dragDropSelection", "width"}, 1.0f, KeyDoc("Drag-drop selection frame width", T::number));
    return key;
}

// The value type is itself optional: the default is an empty optional, so a caller can tell "no
// material chosen" from any of the listed names. Code that reads this key must handle the empty
// case.
const ConfigurationKey<std::optional<std::string>>& ThemeConfiguration::SearchBar::material() {
    static const auto key =
        nullableStringKey("material", std::optional<std::string>(),
                          KeyDoc("Search bar material color", T::string,
                                 std::vector<std::string>{"light", "dark", "mediumLight", "ultraDark"}));
    return key;
}

// Separators are on unless the theme turns them off. The switch sits beside "color" in the
// "rowSeparator" object, and that colour falls back to Base::separator.
const ConfigurationKey<bool>& ThemeConfiguration::SearchBar::showRowSeparator() {
    static const auto key =
        boolKey({"rowSeparator", "show"}, true, KeyDoc("Show row separator lines", T::bool_));
    return key;
}

// The list is written by hand and is not derived from the macro table: a new row there appears
// here only once its getter is named. Appearance is a string key among colours, which the type
// erasure allows.
std::vector<AnyConfigurationKey> ThemeConfiguration::Base::declaredKeys() {
    return erased(background(), separator(), text(), appearance());
}

// Six of these keys, from keyword to colorLiteral, default to TextEditor::text, so setting
// textEditor.text alone recolours them together. The gutter keys skip that step and go straight to
// Base, so they keep the base colours in that case.
std::vector<AnyConfigurationKey> ThemeConfiguration::TextEditor::declaredKeys() {
    return erased(background(), error(), warning(), text(), keyword(), comment(), identifier(),
                  stringLiteral(), numberLiteral(), colorLiteral(), gutterBackground(), gutterText());
}

// Both keys lie in one "caret" object and default directly to Base, the background to
// Base::background and the text to Base::text.
std::vector<AnyConfigurationKey> ThemeConfiguration::Terminal::declaredKeys() {
    return erased(caretBackground(), caretText());
}

// The separator differs from the other two: its default is the fixed transparent colour and not
// Base::separator, so a theme that sets only base.separator shows no line in the title bar.
std::vector<AnyConfigurationKey> ThemeConfiguration::TitleBar::declaredKeys() {
    return erased(background(), text(), separator());
}

// Progress and itemProgress share the default Base::text, so they look alike until a theme sets
// one of them. The border defaults to Base::background.
std::vector<AnyConfigurationKey> ThemeConfiguration::AsyncProgressBar::declaredKeys() {
    return erased(border(), progress(), itemProgress());
}

// The two keys for an item that is both current and selected fall back differently: the background
// goes to backgroundSelected, the text to textCurrent. A theme that sets only the selected colours
// therefore gives such an item the selected background but the current item's text colour. The
// float key for the frame width closes the list.
std::vector<AnyConfigurationKey> ThemeConfiguration::Files::declaredKeys() {
    return erased(backgroundNormal(), backgroundAlternate(), backgroundCurrent(), backgroundSelected(),
                  backgroundCurrentSelected(), textNormal(), textCurrent(), textSelected(), textMatched(),
                  textCurrentSelected(), dragDropSelectionColor(), textHidden(), textHighlighting1(),
                  textHighlighting2(), textHighlighting3(), textHighlighting4(), dragDropSelectionWidth());
}

// Color2 and color3 each default to color1, which defaults to this section's background. Setting
// color1 alone changes the three together, while setting color2 leaves color3 untouched.
std::vector<AnyConfigurationKey> ThemeConfiguration::Breadcrumbs::declaredKeys() {
    return erased(background(), color1(), color2(), color3(), text(), separator());
}

// Three of these follow Base; the no-results highlight is a fixed red, so no change to the base
// colours reaches it.
std::vector<AnyConfigurationKey> ThemeConfiguration::StatusBar::declaredKeys() {
    return erased(background(), text(), separator(), quickSelectNoResultsHighlighting());
}

// PressedBackground defaults to this section's own background, so a theme that sets
// tableHeader.background gets the same colour for the pressed state unless it sets that too.
std::vector<AnyConfigurationKey> ThemeConfiguration::TableHeader::declaredKeys() {
    return erased(background(), text(), separator(), pressedBackground());
}

std::vector<AnyConfigurationKey> ThemeConfiguration::ActionBar::declaredKeys() {
    return erased(background(), separator(), buttonBackground(), buttonHotkey(), buttonText());
}

std::vector<AnyConfigurationKey> ThemeConfiguration::SearchBar::declaredKeys() {
    return erased(material(), queryBackground(), queryText(), queryPlaceholderText(), showRowSeparator(),
                  rowSeparatorColor(), resultsText(), resultsHighlighting(), resultsSubtitle(),
                  resultsSelection());
}

// The active and inactive pairs have the same defaults, Base::background and Base::text, so a
// theme must set at least one of the four for the two states to differ in these colours.
std::vector<AnyConfigurationKey> ThemeConfiguration::Tabs::declaredKeys() {
    return erased(background(), separator(), inactiveBackground(), inactiveText(), activeBackground(),
                  activeText());
}

// The defaults differ from those of AsyncProgressBar: here progress falls back to Base::background
// and the border to Base::separator.
std::vector<AnyConfigurationKey> ThemeConfiguration::ProgressBar::declaredKeys() {
    return erased(progress(), border());
}

} // namespace tovra
