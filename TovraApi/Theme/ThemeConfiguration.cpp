#include "TovraApi/Theme/ThemeConfiguration.h"

namespace tovra {

namespace {

using T = KeyDoc::TypeConstraints;

QColor white() {
    return QColor(255, 255, 255);
}
QColor grey() {
    return QColor::fromRgbF(0.5f, 0.5f, 0.5f);
}
QColor black() {
    return QColor(0, 0, 0);
}
QColor clear() {
    return QColor(0, 0, 0, 0);
}
QColor red() {
    return QColor(255, 0, 0);
}

} // namespace

const ConfigurationPath& ThemeConfiguration::basePathValue() {
    static const ConfigurationPath path;
    return path;
}

const ConfigurationKey<QColor>& ThemeConfiguration::Base::background() {
    static const auto key = colorKey("background", white(), KeyDoc("Common background color", T::color));
    return key;
}

const ConfigurationKey<QColor>& ThemeConfiguration::Base::separator() {
    static const auto key = colorKey("separator", grey(), KeyDoc("Common separator color", T::color));
    return key;
}

const ConfigurationKey<QColor>& ThemeConfiguration::Base::text() {
    static const auto key = colorKey("text", black(), KeyDoc("Common text color", T::color));
    return key;
}

const ConfigurationKey<std::string>& ThemeConfiguration::Base::appearance() {
    static const auto key = stringKey(
        "appearance", std::string("default"),
        KeyDoc("Window appearance", T::string, std::vector<std::string>{"default", "light", "dark"}));
    return key;
}

std::vector<AnyConfigurationKey> ThemeConfiguration::Base::declaredKeys() {
    return {background().erased(), separator().erased(), text().erased(), appearance().erased()};
}

const ConfigurationKey<QColor>& ThemeConfiguration::TextEditor::background() {
    static const auto key = colorKey("background", Base::background(), KeyDoc("Background color", T::color));
    return key;
}

const ConfigurationKey<QColor>& ThemeConfiguration::TextEditor::error() {
    static const auto key =
        colorKey("error", Base::background(), KeyDoc("Error highlighting color", T::color));
    return key;
}

const ConfigurationKey<QColor>& ThemeConfiguration::TextEditor::warning() {
    static const auto key =
        colorKey("warning", Base::background(), KeyDoc("Warning highlighting color", T::color));
    return key;
}

const ConfigurationKey<QColor>& ThemeConfiguration::TextEditor::text() {
    static const auto key = colorKey("text", Base::text(), KeyDoc("Text color", T::color));
    return key;
}

const ConfigurationKey<QColor>& ThemeConfiguration::TextEditor::keyword() {
    static const auto key = colorKey("keyword", TextEditor::text(), KeyDoc("Keyword text color", T::color));
    return key;
}

const ConfigurationKey<QColor>& ThemeConfiguration::TextEditor::comment() {
    static const auto key = colorKey("comment", TextEditor::text(), KeyDoc("Comment text color", T::color));
    return key;
}

const ConfigurationKey<QColor>& ThemeConfiguration::TextEditor::identifier() {
    static const auto key =
        colorKey("identifier", TextEditor::text(), KeyDoc("Identifier text color", T::color));
    return key;
}

const ConfigurationKey<QColor>& ThemeConfiguration::TextEditor::stringLiteral() {
    static const auto key =
        colorKey({"literal", "string"}, TextEditor::text(), KeyDoc("String literal text color", T::color));
    return key;
}

const ConfigurationKey<QColor>& ThemeConfiguration::TextEditor::numberLiteral() {
    static const auto key =
        colorKey({"literal", "number"}, TextEditor::text(), KeyDoc("Number literal text color", T::color));
    return key;
}

const ConfigurationKey<QColor>& ThemeConfiguration::TextEditor::colorLiteral() {
    static const auto key =
        colorKey({"literal", "color"}, TextEditor::text(), KeyDoc("Color literal text color", T::color));
    return key;
}

const ConfigurationKey<QColor>& ThemeConfiguration::TextEditor::gutterBackground() {
    static const auto key =
        colorKey({"gutter", "background"}, Base::background(), KeyDoc("Gutter background color", T::color));
    return key;
}

const ConfigurationKey<QColor>& ThemeConfiguration::TextEditor::gutterText() {
    static const auto key = colorKey({"gutter", "text"}, Base::text(), KeyDoc("Gutter text color", T::color));
    return key;
}

std::vector<AnyConfigurationKey> ThemeConfiguration::TextEditor::declaredKeys() {
    return {background().erased(),       error().erased(),
            warning().erased(),          text().erased(),
            keyword().erased(),          comment().erased(),
            identifier().erased(),       stringLiteral().erased(),
            numberLiteral().erased(),    colorLiteral().erased(),
            gutterBackground().erased(), gutterText().erased()};
}

const ConfigurationKey<QColor>& ThemeConfiguration::Terminal::caretBackground() {
    static const auto key =
        colorKey({"caret", "background"}, Base::background(), KeyDoc("Caret background color", T::color));
    return key;
}

const ConfigurationKey<QColor>& ThemeConfiguration::Terminal::caretText() {
    static const auto key = colorKey({"caret", "text"}, Base::text(), KeyDoc("Caret text color", T::color));
    return key;
}

std::vector<AnyConfigurationKey> ThemeConfiguration::Terminal::declaredKeys() {
    return {caretBackground().erased(), caretText().erased()};
}

const ConfigurationKey<QColor>& ThemeConfiguration::TitleBar::background() {
    static const auto key =
        colorKey("background", Base::background(), KeyDoc("Title bar background color", T::color));
    return key;
}

const ConfigurationKey<QColor>& ThemeConfiguration::TitleBar::text() {
    static const auto key = colorKey("text", Base::text(), KeyDoc("Title bar text color", T::color));
    return key;
}

const ConfigurationKey<QColor>& ThemeConfiguration::TitleBar::separator() {
    static const auto key = colorKey("separator", clear(), KeyDoc("Title bar separator color", T::color));
    return key;
}

std::vector<AnyConfigurationKey> ThemeConfiguration::TitleBar::declaredKeys() {
    return {background().erased(), text().erased(), separator().erased()};
}

const ConfigurationKey<QColor>& ThemeConfiguration::AsyncProgressBar::border() {
    static const auto key =
        colorKey("border", Base::background(), KeyDoc("Progress bar border color", T::color));
    return key;
}

const ConfigurationKey<QColor>& ThemeConfiguration::AsyncProgressBar::progress() {
    static const auto key = colorKey("progress", Base::text(), KeyDoc("Progress color", T::color));
    return key;
}

const ConfigurationKey<QColor>& ThemeConfiguration::AsyncProgressBar::itemProgress() {
    static const auto key =
        colorKey("itemProgress", Base::text(), KeyDoc("Current item progress color", T::color));
    return key;
}

std::vector<AnyConfigurationKey> ThemeConfiguration::AsyncProgressBar::declaredKeys() {
    return {border().erased(), progress().erased(), itemProgress().erased()};
}

const ConfigurationKey<QColor>& ThemeConfiguration::Files::backgroundNormal() {
    static const auto key =
        colorKey({"background", "normal"}, Base::background(), KeyDoc("Normal background color", T::color));
    return key;
}

const ConfigurationKey<QColor>& ThemeConfiguration::Files::backgroundAlternate() {
    static const auto key = colorKey({"background", "alternate"}, Files::backgroundNormal(),
                                     KeyDoc("Alternate background color", T::color));
    return key;
}

const ConfigurationKey<QColor>& ThemeConfiguration::Files::backgroundCurrent() {
    static const auto key = colorKey({"background", "current"}, Files::backgroundNormal(),
                                     KeyDoc("Current item background color", T::color));
    return key;
}

const ConfigurationKey<QColor>& ThemeConfiguration::Files::backgroundSelected() {
    static const auto key = colorKey({"background", "selected"}, Files::backgroundNormal(),
                                     KeyDoc("Selected item background color", T::color));
    return key;
}

const ConfigurationKey<QColor>& ThemeConfiguration::Files::backgroundCurrentSelected() {
    static const auto key = colorKey({"background", "currentSelected"}, Files::backgroundSelected(),
                                     KeyDoc("Current & selected item background color", T::color));
    return key;
}

const ConfigurationKey<QColor>& ThemeConfiguration::Files::textNormal() {
    static const auto key =
        colorKey({"text", "normal"}, Base::text(), KeyDoc("Text color for the ordinary item", T::color));
    return key;
}

const ConfigurationKey<QColor>& ThemeConfiguration::Files::textCurrent() {
    static const auto key =
        colorKey({"text", "current"}, Files::textNormal(), KeyDoc("Current item text color", T::color));
    return key;
}

const ConfigurationKey<QColor>& ThemeConfiguration::Files::textSelected() {
    static const auto key =
        colorKey({"text", "selected"}, Files::textNormal(), KeyDoc("Selected item text color", T::color));
    return key;
}

const ConfigurationKey<QColor>& ThemeConfiguration::Files::textMatched() {
    static const auto key =
        colorKey({"text", "matched"}, Files::textNormal(), KeyDoc("Matched item text color", T::color));
    return key;
}

const ConfigurationKey<QColor>& ThemeConfiguration::Files::textCurrentSelected() {
    static const auto key = colorKey({"text", "currentSelected"}, Files::textCurrent(),
                                     KeyDoc("Current & selected item text color", T::color));
    return key;
}

const ConfigurationKey<QColor>& ThemeConfiguration::Files::dragDropSelectionColor() {
    static const auto key = colorKey({"dragDropSelection", "color"}, Files::textNormal(),
                                     KeyDoc("Drag-dropped item text color", T::color));
    return key;
}

const ConfigurationKey<QColor>& ThemeConfiguration::Files::textHidden() {
    static const auto key =
        colorKey({"text", "hidden"}, Files::textNormal(), KeyDoc("Hidden item text color", T::color));
    return key;
}

const ConfigurationKey<QColor>& ThemeConfiguration::Files::textHighlighting1() {
    static const auto key = colorKey({"text", "highlighting1"}, Files::textNormal(),
                                     KeyDoc("First highlighting base color", T::color));
    return key;
}

const ConfigurationKey<QColor>& ThemeConfiguration::Files::textHighlighting2() {
    static const auto key = colorKey({"text", "highlighting2"}, Files::textNormal(),
                                     KeyDoc("Second highlighting base color", T::color));
    return key;
}

const ConfigurationKey<QColor>& ThemeConfiguration::Files::textHighlighting3() {
    static const auto key = colorKey({"text", "highlighting3"}, Files::textNormal(),
                                     KeyDoc("Third highlighting base color", T::color));
    return key;
}

const ConfigurationKey<QColor>& ThemeConfiguration::Files::textHighlighting4() {
    static const auto key = colorKey({"text", "highlighting4"}, Files::textNormal(),
                                     KeyDoc("Fourth highlighting base color", T::color));
    return key;
}

const ConfigurationKey<float>& ThemeConfiguration::Files::dragDropSelectionWidth() {
    static const auto key =
        floatKey({"dragDropSelection", "width"}, 1.0f, KeyDoc("Drag-drop selection frame width", T::number));
    return key;
}

std::vector<AnyConfigurationKey> ThemeConfiguration::Files::declaredKeys() {
    return {backgroundNormal().erased(),
            backgroundAlternate().erased(),
            backgroundCurrent().erased(),
            backgroundSelected().erased(),
            backgroundCurrentSelected().erased(),
            textNormal().erased(),
            textCurrent().erased(),
            textSelected().erased(),
            textMatched().erased(),
            textCurrentSelected().erased(),
            dragDropSelectionColor().erased(),
            textHidden().erased(),
            textHighlighting1().erased(),
            textHighlighting2().erased(),
            textHighlighting3().erased(),
            textHighlighting4().erased(),
            dragDropSelectionWidth().erased()};
}

const ConfigurationKey<QColor>& ThemeConfiguration::Breadcrumbs::background() {
    static const auto key =
        colorKey("background", Base::background(), KeyDoc("Breadcrumbs background color", T::color));
    return key;
}

const ConfigurationKey<QColor>& ThemeConfiguration::Breadcrumbs::color1() {
    static const auto key =
        colorKey("color1", Breadcrumbs::background(), KeyDoc("Breadcrumbs default section color", T::color));
    return key;
}

const ConfigurationKey<QColor>& ThemeConfiguration::Breadcrumbs::color2() {
    static const auto key =
        colorKey("color2", Breadcrumbs::color1(), KeyDoc("Breadcrumbs section 2 color", T::color));
    return key;
}

const ConfigurationKey<QColor>& ThemeConfiguration::Breadcrumbs::color3() {
    static const auto key =
        colorKey("color3", Breadcrumbs::color1(), KeyDoc("Breadcrumbs section 3 color", T::color));
    return key;
}

const ConfigurationKey<QColor>& ThemeConfiguration::Breadcrumbs::text() {
    static const auto key = colorKey("text", Base::text(), KeyDoc("Breadcrumbs text color", T::color));
    return key;
}

const ConfigurationKey<QColor>& ThemeConfiguration::Breadcrumbs::separator() {
    static const auto key =
        colorKey("separator", Base::separator(), KeyDoc("Breadcrumbs separator color", T::color));
    return key;
}

std::vector<AnyConfigurationKey> ThemeConfiguration::Breadcrumbs::declaredKeys() {
    return {background().erased(), color1().erased(), color2().erased(),
            color3().erased(),     text().erased(),   separator().erased()};
}

const ConfigurationKey<QColor>& ThemeConfiguration::StatusBar::background() {
    static const auto key =
        colorKey("background", Base::background(), KeyDoc("Status bar background color", T::color));
    return key;
}

const ConfigurationKey<QColor>& ThemeConfiguration::StatusBar::text() {
    static const auto key = colorKey("text", Base::text(), KeyDoc("Status bar text color", T::color));
    return key;
}

const ConfigurationKey<QColor>& ThemeConfiguration::StatusBar::separator() {
    static const auto key =
        colorKey("separator", Base::separator(), KeyDoc("Status bar separator color", T::color));
    return key;
}

const ConfigurationKey<QColor>& ThemeConfiguration::StatusBar::quickSelectNoResultsHighlighting() {
    static const auto key = colorKey("quickSelectNoResultsHighlighting", red(),
                                     KeyDoc("Quick Select no results highlighting", T::color));
    return key;
}

std::vector<AnyConfigurationKey> ThemeConfiguration::StatusBar::declaredKeys() {
    return {background().erased(), text().erased(), separator().erased(),
            quickSelectNoResultsHighlighting().erased()};
}

const ConfigurationKey<QColor>& ThemeConfiguration::TableHeader::background() {
    static const auto key =
        colorKey("background", Base::background(), KeyDoc("Table header background color", T::color));
    return key;
}

const ConfigurationKey<QColor>& ThemeConfiguration::TableHeader::text() {
    static const auto key = colorKey("text", Base::text(), KeyDoc("Table header text color", T::color));
    return key;
}

const ConfigurationKey<QColor>& ThemeConfiguration::TableHeader::separator() {
    static const auto key =
        colorKey("separator", Base::separator(), KeyDoc("Table header separator color", T::color));
    return key;
}

const ConfigurationKey<QColor>& ThemeConfiguration::TableHeader::pressedBackground() {
    static const auto key = colorKey({"pressed", "background"}, TableHeader::background(),
                                     KeyDoc("Pressed tab header background color", T::color));
    return key;
}

std::vector<AnyConfigurationKey> ThemeConfiguration::TableHeader::declaredKeys() {
    return {background().erased(), text().erased(), separator().erased(), pressedBackground().erased()};
}

const ConfigurationKey<QColor>& ThemeConfiguration::ActionBar::background() {
    static const auto key =
        colorKey("background", Base::background(), KeyDoc("Action bar background color", T::color));
    return key;
}

const ConfigurationKey<QColor>& ThemeConfiguration::ActionBar::separator() {
    static const auto key =
        colorKey("separator", Base::separator(), KeyDoc("Action bar separator color", T::color));
    return key;
}

const ConfigurationKey<QColor>& ThemeConfiguration::ActionBar::buttonBackground() {
    static const auto key = colorKey({"button", "background"}, Base::background(),
                                     KeyDoc("Action bar button background color", T::color));
    return key;
}

const ConfigurationKey<QColor>& ThemeConfiguration::ActionBar::buttonHotkey() {
    static const auto key =
        colorKey({"button", "hotkey"}, Base::text(), KeyDoc("Action bar button hotkey text color", T::color));
    return key;
}

const ConfigurationKey<QColor>& ThemeConfiguration::ActionBar::buttonText() {
    static const auto key =
        colorKey({"button", "text"}, Base::text(), KeyDoc("Action bar button text color", T::color));
    return key;
}

std::vector<AnyConfigurationKey> ThemeConfiguration::ActionBar::declaredKeys() {
    return {background().erased(), separator().erased(), buttonBackground().erased(), buttonHotkey().erased(),
            buttonText().erased()};
}

const ConfigurationKey<std::optional<std::string>>& ThemeConfiguration::SearchBar::material() {
    static const auto key =
        nullableStringKey("material", std::optional<std::string>(),
                          KeyDoc("Search bar material color", T::string,
                                 std::vector<std::string>{"light", "dark", "mediumLight", "ultraDark"}));
    return key;
}

const ConfigurationKey<QColor>& ThemeConfiguration::SearchBar::borderColor() {
    static const auto key =
        colorKey({"border", "color"}, clear(), KeyDoc("Search bar border color", T::color));
    return key;
}

const ConfigurationKey<QColor>& ThemeConfiguration::SearchBar::queryBackground() {
    static const auto key =
        colorKey({"query", "background"}, clear(), KeyDoc("Search bar query background color", T::color));
    return key;
}

const ConfigurationKey<QColor>& ThemeConfiguration::SearchBar::queryBorder() {
    static const auto key =
        colorKey({"query", "border"}, Base::separator(), KeyDoc("Search bar query border color", T::color));
    return key;
}

const ConfigurationKey<QColor>& ThemeConfiguration::SearchBar::queryText() {
    static const auto key =
        colorKey({"query", "text"}, Base::text(), KeyDoc("Search bar query text color", T::color));
    return key;
}

const ConfigurationKey<QColor>& ThemeConfiguration::SearchBar::queryPlaceholderText() {
    static const auto key = colorKey({"query", "placeholder"}, SearchBar::queryText(),
                                     KeyDoc("Search bar query placeholder text color", T::color));
    return key;
}

const ConfigurationKey<bool>& ThemeConfiguration::SearchBar::showRowSeparator() {
    static const auto key =
        boolKey({"rowSeparator", "show"}, true, KeyDoc("Show row separator lines", T::bool_));
    return key;
}

const ConfigurationKey<QColor>& ThemeConfiguration::SearchBar::rowSeparatorColor() {
    static const auto key =
        colorKey({"rowSeparator", "color"}, Base::separator(), KeyDoc("Row separator line color", T::color));
    return key;
}

const ConfigurationKey<QColor>& ThemeConfiguration::SearchBar::resultsText() {
    static const auto key =
        colorKey({"results", "text"}, Base::text(), KeyDoc("Result text color", T::color));
    return key;
}

const ConfigurationKey<QColor>& ThemeConfiguration::SearchBar::resultsHighlighting() {
    static const auto key =
        colorKey({"results", "highlighting"}, red(), KeyDoc("Result match highlighting color", T::color));
    return key;
}

const ConfigurationKey<QColor>& ThemeConfiguration::SearchBar::resultsSubtitle() {
    static const auto key = colorKey({"results", "subtitle"}, SearchBar::resultsText(),
                                     KeyDoc("Result subtitle color", T::color));
    return key;
}

const ConfigurationKey<QColor>& ThemeConfiguration::SearchBar::resultsSelection() {
    static const auto key =
        colorKey({"results", "selection"}, grey(), KeyDoc("Result selection background color", T::color));
    return key;
}

std::vector<AnyConfigurationKey> ThemeConfiguration::SearchBar::declaredKeys() {
    return {material().erased(),         queryBackground().erased(),
            queryText().erased(),        queryPlaceholderText().erased(),
            showRowSeparator().erased(), rowSeparatorColor().erased(),
            resultsText().erased(),      resultsHighlighting().erased(),
            resultsSubtitle().erased(),  resultsSelection().erased()};
}

const ConfigurationKey<QColor>& ThemeConfiguration::Tabs::background() {
    static const auto key =
        colorKey("background", Base::background(), KeyDoc("Tab row background color", T::color));
    return key;
}

const ConfigurationKey<QColor>& ThemeConfiguration::Tabs::separator() {
    static const auto key = colorKey("separator", Base::separator(), KeyDoc("Tab separator color", T::color));
    return key;
}

const ConfigurationKey<QColor>& ThemeConfiguration::Tabs::inactiveBackground() {
    static const auto key = colorKey({"inactive", "background"}, Base::background(),
                                     KeyDoc("Inactive tab background color", T::color));
    return key;
}

const ConfigurationKey<QColor>& ThemeConfiguration::Tabs::inactiveText() {
    static const auto key =
        colorKey({"inactive", "text"}, Base::text(), KeyDoc("Inactive tab text color", T::color));
    return key;
}

const ConfigurationKey<QColor>& ThemeConfiguration::Tabs::activeBackground() {
    static const auto key = colorKey({"active", "background"}, Base::background(),
                                     KeyDoc("Active tab background color", T::color));
    return key;
}

const ConfigurationKey<QColor>& ThemeConfiguration::Tabs::activeText() {
    static const auto key =
        colorKey({"active", "text"}, Base::text(), KeyDoc("Active tab text color", T::color));
    return key;
}

std::vector<AnyConfigurationKey> ThemeConfiguration::Tabs::declaredKeys() {
    return {background().erased(),   separator().erased(),        inactiveBackground().erased(),
            inactiveText().erased(), activeBackground().erased(), activeText().erased()};
}

const ConfigurationKey<QColor>& ThemeConfiguration::ProgressBar::progress() {
    static const auto key = colorKey("progress", Base::background(), KeyDoc("Progress color", T::color));
    return key;
}

const ConfigurationKey<QColor>& ThemeConfiguration::ProgressBar::border() {
    static const auto key =
        colorKey("border", Base::separator(), KeyDoc("Progress bar border color", T::color));
    return key;
}

std::vector<AnyConfigurationKey> ThemeConfiguration::ProgressBar::declaredKeys() {
    return {progress().erased(), border().erased()};
}

} // namespace tovra
