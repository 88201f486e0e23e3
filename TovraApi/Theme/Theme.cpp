/*
 * Builds a complete Theme in one of two ways: from the keys of a theme file, or from the desktop's
 * colours. Both start from an empty Theme, fill its groups by position and return it by value,
 * after which only const getters reach the fields. The syntax highlighting palette comes from the
 * theme file's value in both cases.
 */
#include "TovraApi/Theme/Theme.h"

#include "TovraApi/Theme/ColorLevels.h"
#include "TovraApi/Theme/ThemeConfiguration.h"

namespace tovra {

namespace {

constexpr const char* popoverMaterial = "popover";

// Towards black, as a shadow of the colour.
QColor shadow(const QColor& color, float level) {
    return shadowWithLevel(color, level);
}

// Towards white, as a highlight of the colour.
QColor highlight(const QColor& color, float level) {
    return highlightWithLevel(color, level);
}

} // namespace

// Each group is filled by aggregate initialisation, so the order of the reads must match the order
// of the fields in Theme.h. Nearly all fields are QColor: two swapped entries would still compile
// and just exchange their colours.
Theme Theme::fromNodra(const nodra::NodraValue& value) {
    using C = ThemeConfiguration;
    // Generic over the key, because the keys yield different types: strings, colours, a flag and a
    // width.
    const auto read = [&value](const auto& key) { return C::read(key, value); };

    Theme theme;
    // The comparison is exact, so "Dark" or any other text leaves m_appearance empty, which means
    // following the desktop.
    const std::string appearance = read(C::Base::appearance());
    if (appearance == "light")
        theme.m_appearance = ThemeAppearance::light;
    else if (appearance == "dark")
        theme.m_appearance = ThemeAppearance::dark;

    theme.m_base = {read(C::Base::background()), read(C::Base::separator()), read(C::Base::text())};
    using E = C::TextEditor;
    theme.m_textEditor = {read(E::background()),       read(E::error()),
                          read(E::warning()),          read(E::text()),
                          read(E::keyword()),          read(E::comment()),
                          read(E::identifier()),       read(E::stringLiteral()),
                          read(E::numberLiteral()),    read(E::colorLiteral()),
                          read(E::gutterBackground()), read(E::gutterText())};
    theme.m_titleBar = {read(C::TitleBar::background()), read(C::TitleBar::text()),
                        read(C::TitleBar::separator())};
    theme.m_asyncProgressBar = {read(C::AsyncProgressBar::border()), read(C::AsyncProgressBar::progress()),
                                read(C::AsyncProgressBar::itemProgress())};
    using F = C::Files;
    // The last entry is the width of the drag and drop outline, a number; the twelve before it are
    // colours.
    theme.m_files = {read(F::backgroundNormal()),
                     read(F::backgroundAlternate()),
                     read(F::backgroundCurrent()),
                     read(F::backgroundSelected()),
                     read(F::backgroundCurrentSelected()),
                     read(F::textNormal()),
                     read(F::textCurrent()),
                     read(F::textSelected()),
                     read(F::textMatched()),
                     read(F::textCurrentSelected()),
                     read(F::textHidden()),
                     read(F::dragDropSelectionColor()),
                     read(F::dragDropSelectionWidth())};
    using B = C::Breadcrumbs;
    theme.m_breadcrumbs = {read(B::background()), read(B::color1()), read(B::color2()),
                           read(B::color3()),     read(B::text()),   read(B::separator())};
    using A = C::ActionBar;
    theme.m_actionBar = {read(A::background()), read(A::separator()), read(A::buttonBackground()),
                         read(A::buttonHotkey()), read(A::buttonText())};
    using H = C::TableHeader;
    theme.m_tableHeader = {read(H::background()), read(H::text()), read(H::separator()),
                           read(H::pressedBackground())};
    using T = C::Tabs;
    theme.m_tabs = {read(T::background()),   read(T::separator()),        read(T::inactiveBackground()),
                    read(T::inactiveText()), read(T::activeBackground()), read(T::activeText())};
    using S = C::StatusBar;
    theme.m_statusBar = {read(S::background()), read(S::text()), read(S::separator()),
                         read(S::quickSelectNoResultsHighlighting())};
    theme.m_terminal = {read(C::Terminal::caretBackground()), read(C::Terminal::caretText())};
    using Q = C::SearchBar;
    // The material is the constant, not a key, so a theme file cannot change it. The flag for row
    // separators sits between the query colours and the colours of the rows.
    theme.m_searchBar = {popoverMaterial,
                         read(Q::queryBackground()),
                         read(Q::queryBorder()),
                         read(Q::queryText()),
                         read(Q::queryPlaceholderText()),
                         read(Q::showRowSeparator()),
                         read(Q::rowSeparatorColor()),
                         read(Q::resultsText()),
                         read(Q::resultsHighlighting()),
                         read(Q::resultsSubtitle()),
                         read(Q::resultsSelection())};
    theme.m_progressBar = {read(C::ProgressBar::progress()), read(C::ProgressBar::border())};
    // Takes the whole value rather than single keys, and may give nothing; the rest of the theme
    // is still returned then.
    theme.m_highlighting = Highlighting::fromNodra(value);
    return theme;
}

// Fills the same groups by the same positional rule as fromNodra, but from the desktop's colours.
// m_appearance is left empty, so a system theme asks for no light or dark appearance of its own.
Theme Theme::system(const nodra::NodraValue& value, const SystemColors& s) {
    // Alpha 0, so whatever lies behind shows through where a group uses it as background.
    const QColor clear(0, 0, 0, 0);
    const QColor red(255, 0, 0);

    Theme theme;
    theme.m_base = {s.controlBackground, s.separator, s.text};
    // By position, red marks errors and orange warnings; green goes to keywords, gray to comments,
    // pink to identifiers, yellow to both string and colour literals, and teal to numbers.
    theme.m_textEditor = {s.underPageBackground, s.systemRed,    s.systemOrange,     s.text,
                          s.systemGreen,         s.systemGray,   s.systemPink,       s.systemYellow,
                          s.systemTeal,          s.systemYellow, s.windowBackground, s.windowFrameText};
    theme.m_titleBar = {s.windowBackground, s.windowFrameText, clear};
    // The border is the text colour moved 30% towards black: a white component of 255 ends at
    // about 179, while black text gives a black border.
    theme.m_asyncProgressBar = {shadow(s.windowFrameText, 0.3f), s.windowFrameText, s.controlAccent};
    // Normal rows are transparent and only alternate rows are painted. A row that is selected but
    // not current keeps the control background and is told apart by its accent-coloured text; the
    // current row has the selection colour behind it, selected or not.
    theme.m_files = {clear,
                     s.alternatingContentBackground2,
                     s.selectedControl,
                     s.controlBackground,
                     s.selectedControl,
                     s.text,
                     s.selectedText,
                     s.controlAccent,
                     red,
                     s.selectedText,
                     s.unemphasizedSelectedText,
                     s.controlAccent,
                     1.0f};
    // The second and third colours lighten the alternate row colour in two steps. From a component
    // of 39, a level of 0.15 gives 39 * 0.85 + 255 * 0.15, about 71, and 0.3 gives about 104. On a
    // nearly white palette the steps almost vanish.
    theme.m_breadcrumbs = {clear,
                           s.alternatingContentBackground1,
                           highlight(s.alternatingContentBackground2, 0.15f),
                           highlight(s.alternatingContentBackground2, 0.3f),
                           s.label,
                           s.secondaryLabel};
    theme.m_actionBar = {clear, s.separator, s.underPageBackground, s.text, s.secondaryLabel};
    theme.m_tableHeader = {s.windowBackground, s.secondaryLabel, s.separator, s.selectedControl};
    theme.m_tabs = {s.windowBackground,         s.separator,         s.alternatingContentBackground1,
                    s.unemphasizedSelectedText, s.controlBackground, s.text};
    theme.m_statusBar = {clear, s.secondaryLabel, s.separator, s.highlight};
    // Fixed rather than taken from the desktop: a black caret with white text in it.
    theme.m_terminal = {QColor(0, 0, 0), QColor(255, 255, 255)};
    theme.m_searchBar = {
        popoverMaterial, s.textBackground, s.separator, s.text,           s.placeholderText, true,
        s.grid,          s.label,          s.highlight, s.secondaryLabel, s.selectedControl};
    theme.m_progressBar = {s.controlBackground, s.separator};
    theme.m_highlighting = Highlighting::fromNodra(value);
    return theme;
}

} // namespace tovra
