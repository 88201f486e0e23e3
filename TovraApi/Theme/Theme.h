#pragma once

#include "Nodra/Nodra.h"
#include "TovraApi/Theme/SystemColors.h"
#include "TovraApi/Theme/ThemeAppearance.h"
#include "TovraApi/Theme/ThemeHighlighting.h"

#include <QColor>
#include <optional>
#include <string>

namespace tovra {

// Every colour and appearance setting of the interface, resolved in one pass so that consumers read
// finished colours and never configuration keys. Immutable; a reload builds a new one.
class Theme {
public:
    using Highlighting = ThemeHighlighting;

    struct Base {
        QColor background, separator, text;
    };
    struct TextEditor {
        QColor background, error, warning, text, keyword, comment, identifier, stringLiteral, numberLiteral,
            colorLiteral, gutterBackground, gutterText;
    };
    struct TitleBar {
        QColor background, text, separator;
    };
    struct AsyncProgressBar {
        QColor border, progress, itemProgress;
    };
    struct Files {
        QColor backgroundNormal, backgroundAlternate, backgroundCurrent, backgroundSelected,
            backgroundCurrentSelected, textNormal, textCurrent, textSelected, textMatched,
            textCurrentSelected, textHidden, dragDropSelectionColor;
        float dragDropSelectionWidth = 1.0f;
    };
    struct Breadcrumbs {
        QColor background, color1, color2, color3, text, separator;
    };
    struct ActionBar {
        QColor background, separator, buttonBackground, buttonHotkey, buttonText;
    };
    struct TableHeader {
        QColor background, text, separator, pressedBackground;
    };
    struct Tabs {
        QColor background, separator, inactiveBackground, inactiveText, activeBackground, activeText;
    };
    struct StatusBar {
        QColor background, text, borderColor, quickSelectNoResultsHighlighting;
    };
    struct Terminal {
        QColor caretBackground, caretText;
    };
    struct SearchBar {
        // The backdrop material; always "popover".
        std::optional<std::string> material;
        QColor queryBackground, queryBorder, queryText, queryPlaceholderText;
        bool showRowSeparator = true;
        QColor rowSeparatorColor, resultsText, resultsHighlighting, resultsSubtitle, resultsSelection;
    };
    struct ProgressBar {
        QColor progress, border;
    };

    // From a theme file's parsed value, each field from its key or that key's default chain. Never
    // fails: an empty value or one that is not an object gives the defaults throughout.
    static Theme fromNodra(const nodra::NodraValue& themeValue);
    // Following the desktop's colours; only the highlighting palette comes from the theme file's value.
    static Theme system(const nodra::NodraValue& themeValue, const SystemColors& colors);

    // "light" or "dark" in base.appearance, exactly; nothing means following the desktop.
    const std::optional<ThemeAppearance>& appearance() const { return m_appearance; }
    const Base& base() const { return m_base; }
    const TextEditor& textEditor() const { return m_textEditor; }
    const TitleBar& titleBar() const { return m_titleBar; }
    const AsyncProgressBar& asyncProgressBar() const { return m_asyncProgressBar; }
    const Files& files() const { return m_files; }
    const Breadcrumbs& breadcrumbs() const { return m_breadcrumbs; }
    const ActionBar& actionBar() const { return m_actionBar; }
    const TableHeader& tableHeader() const { return m_tableHeader; }
    const Tabs& tabs() const { return m_tabs; }
    const StatusBar& statusBar() const { return m_statusBar; }
    const Terminal& terminal() const { return m_terminal; }
    const SearchBar& searchBar() const { return m_searchBar; }
    const ProgressBar& progressBar() const { return m_progressBar; }
    // Nothing when no palette could be built.
    const std::optional<Highlighting>& highlighting() const { return m_highlighting; }

private:
    Theme() = default;

    std::optional<ThemeAppearance> m_appearance;
    Base m_base;
    TextEditor m_textEditor;
    TitleBar m_titleBar;
    AsyncProgressBar m_asyncProgressBar;
    Files m_files;
    Breadcrumbs m_breadcrumbs;
    ActionBar m_actionBar;
    TableHeader m_tableHeader;
    Tabs m_tabs;
    StatusBar m_statusBar;
    Terminal m_terminal;
    SearchBar m_searchBar;
    ProgressBar m_progressBar;
    std::optional<Highlighting> m_highlighting;
};

} // namespace tovra
