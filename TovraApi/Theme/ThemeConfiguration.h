/*
 * Declares the schema of a theme and the one function that reads values out of it. Each section is
 * a nested class that supplies its path, a description and a list of keys through static
 * functions, so no section object is needed to reach a key. A caller passes a getter's key and the
 * theme's value to read, which walks from that key along its defaults until a step gives a value.
 * Nothing is cached between reads, so a changed theme value is seen by the next call.
 */
#pragma once

#include "TovraApi/Configuration/ConfigurationSlice.h"

#include <QColor>
#include <optional>
#include <string>
#include <vector>

namespace tovra {

// The documented keys of a theme file: a Nodra file whose root object holds one object per section.
// Each key's default is a fixed value or another key of the same file; every chain ends in a fixed value.
class ThemeConfiguration final : public ConfigurationSliceBase<ThemeConfiguration> {
public:
    // Keys lie at the root; the sections below declare them.
    static const ConfigurationPath& basePathValue();
    // Returns a copy of the shared path, so a caller may extend its own without altering the root
    // path.
    static ConfigurationPath staticBasePath() { return basePathValue(); }
    static std::string staticDescription() { return "Theme preferences"; }
    // The sections' keys are not gathered here: the result is empty, and each section has to be
    // asked for its own list.
    static std::vector<AnyConfigurationKey> declaredKeys() { return {}; }

    // One key of a theme file's value: the value at the key's path when the key's conversion takes
    // it, else the key's fixed default or its default key read the same way. Never fails.
    template <class V> static V read(const ConfigurationKey<V>& key, const nodra::NodraValue& themeValue) {
        // Starts at the value as given, so a caller may pass either a whole document or the theme
        // object itself.
        const nodra::NodraValue* value = &themeValue;
        // The cast gives null for a value that is not a document, which is then used directly. A
        // document without a root is also left as it is, which avoids following a null root.
        if (const auto* document = dynamic_cast<const nodra::NodraDocument*>(value);
            document && document->root())
            value = document->root().get();
        // Fetched once and shared by the steps below. If the value is not an object this is empty,
        // and the key then resolves entirely from its defaults.
        const auto object = value->asObject();
        // The callback is asked about the key and then about its default keys in turn; an empty
        // answer means "try the next default". If a theme sets only base.text to red, reading
        // Files::textMatched tries files.text.matched, then files.text.normal, then base.text, and
        // returns red. The steps share one value type V, so a key can only default to a key of its
        // own type.
        return key.resolve([&](const ConfigurationKey<V>& step) -> std::optional<V> {
            if (!object)
                return std::nullopt;
            // Uses the path of the step, not of the key first asked for, and starts from the root
            // object each time. That is what lets a default lie in another section.
            const auto found = (*object)[step.path().path()];
            // A value that is present but refused by the conversion is treated like a missing one,
            // so a mistyped entry falls back to the default and raises no error. When V is itself
            // optional, the outer optional means "not found here" and the inner one is the value.
            return found ? step.deserialize(*found) : std::nullopt;
        });
    }

    // "base"
    class Base final : public ConfigurationSliceBase<Base> {
    public:
        // The section names are part of the file format: changing this string would make existing
        // themes lose their base colours and fall back to the fixed ones.
        static ConfigurationPath staticBasePath() { return "base"; }
        static std::string staticDescription() { return "Base theme preferences"; }
        static std::vector<AnyConfigurationKey> declaredKeys();
        // Changing this default or its key shifts backgrounds in many other sections, since their
        // chains end here.
        static const ConfigurationKey<QColor>& background();
        // Separators of the breadcrumbs, status bar, table header, action bar and tabs default to
        // this; the title bar's does not.
        static const ConfigurationKey<QColor>& separator();
        static const ConfigurationKey<QColor>& text();
        static const ConfigurationKey<std::string>& appearance();
    };

    // "textEditor"
    class TextEditor final : public ConfigurationSliceBase<TextEditor> {
    public:
        static ConfigurationPath staticBasePath() { return "textEditor"; }
        static std::string staticDescription() { return "Text editor theme"; }
        static std::vector<AnyConfigurationKey> declaredKeys();
        static const ConfigurationKey<QColor>& background();
        // Defaults to the base background and not to textEditor.background, as warning does.
        static const ConfigurationKey<QColor>& error();
        static const ConfigurationKey<QColor>& warning();
        static const ConfigurationKey<QColor>& text();
        static const ConfigurationKey<QColor>& keyword();
        static const ConfigurationKey<QColor>& comment();
        static const ConfigurationKey<QColor>& identifier();
        // The path is "literal", "string" below the section, so the getter's name and the file's
        // spelling differ; the number and color literals follow the same pattern.
        static const ConfigurationKey<QColor>& stringLiteral();
        static const ConfigurationKey<QColor>& numberLiteral();
        static const ConfigurationKey<QColor>& colorLiteral();
        static const ConfigurationKey<QColor>& gutterBackground();
        static const ConfigurationKey<QColor>& gutterText();
    };

    // "terminal"
    class Terminal final : public ConfigurationSliceBase<Terminal> {
    public:
        static ConfigurationPath staticBasePath() { return "terminal"; }
        static std::string staticDescription() { return "Terminal theme"; }
        static std::vector<AnyConfigurationKey> declaredKeys();
        // Read from caret.background inside "terminal".
        static const ConfigurationKey<QColor>& caretBackground();
        static const ConfigurationKey<QColor>& caretText();
    };

    // "titleBar"
    class TitleBar final : public ConfigurationSliceBase<TitleBar> {
    public:
        static ConfigurationPath staticBasePath() { return "titleBar"; }
        static std::string staticDescription() { return "Title bar theme"; }
        static std::vector<AnyConfigurationKey> declaredKeys();
        static const ConfigurationKey<QColor>& background();
        static const ConfigurationKey<QColor>& text();
        // Transparent unless the theme sets it.
        static const ConfigurationKey<QColor>& separator();
    };

    // "asyncProgressBar"
    class AsyncProgressBar final : public ConfigurationSliceBase<AsyncProgressBar> {
    public:
        static ConfigurationPath staticBasePath() { return "asyncProgressBar"; }
        static std::string staticDescription() { return "Async progress bar theme"; }
        static std::vector<AnyConfigurationKey> declaredKeys();
        static const ConfigurationKey<QColor>& border();
        static const ConfigurationKey<QColor>& progress();
        // Defaults to Base::text and not to progress, so setting progress alone does not change
        // it.
        static const ConfigurationKey<QColor>& itemProgress();
    };

    // "files"
    class Files final : public ConfigurationSliceBase<Files> {
    public:
        static ConfigurationPath staticBasePath() { return "files"; }
        static std::string staticDescription() { return "File list theme"; }
        static std::vector<AnyConfigurationKey> declaredKeys();
        static const ConfigurationKey<QColor>& backgroundNormal();
        // Falls back to backgroundNormal, so rows have no striping until a theme sets this key.
        static const ConfigurationKey<QColor>& backgroundAlternate();
        static const ConfigurationKey<QColor>& backgroundCurrent();
        static const ConfigurationKey<QColor>& backgroundSelected();
        static const ConfigurationKey<QColor>& backgroundCurrentSelected();
        static const ConfigurationKey<QColor>& textNormal();
        static const ConfigurationKey<QColor>& textCurrent();
        static const ConfigurationKey<QColor>& textSelected();
        static const ConfigurationKey<QColor>& textMatched();
        // Falls back to textCurrent, then textNormal, then Base::text; textSelected is not
        // consulted.
        static const ConfigurationKey<QColor>& textCurrentSelected();
        static const ConfigurationKey<QColor>& dragDropSelectionColor();
        static const ConfigurationKey<QColor>& textHidden();
        // The four highlighting keys are the base colours of ThemeHighlighting, and their order
        // matters: they become palette positions 0 to 3, which are the initial indexes for
        // folders, symbolic links, executables and packages. With none set, all four equal
        // textNormal.
        static const ConfigurationKey<QColor>& textHighlighting1();
        static const ConfigurationKey<QColor>& textHighlighting2();
        static const ConfigurationKey<QColor>& textHighlighting3();
        static const ConfigurationKey<QColor>& textHighlighting4();
        static const ConfigurationKey<float>& dragDropSelectionWidth();
    };

    // "breadcrumbs"
    class Breadcrumbs final : public ConfigurationSliceBase<Breadcrumbs> {
    public:
        static ConfigurationPath staticBasePath() { return "breadcrumbs"; }
        static std::string staticDescription() { return "Breadcrumbs theme"; }
        static std::vector<AnyConfigurationKey> declaredKeys();
        static const ConfigurationKey<QColor>& background();
        // The first fallback for color2 and color3, so it acts as the colour for the other
        // sections too.
        static const ConfigurationKey<QColor>& color1();
        static const ConfigurationKey<QColor>& color2();
        static const ConfigurationKey<QColor>& color3();
        static const ConfigurationKey<QColor>& text();
        static const ConfigurationKey<QColor>& separator();
    };

    // "statusBar"
    class StatusBar final : public ConfigurationSliceBase<StatusBar> {
    public:
        static ConfigurationPath staticBasePath() { return "statusBar"; }
        static std::string staticDescription() { return "Status bar theme"; }
        static std::vector<AnyConfigurationKey> declaredKeys();
        static const ConfigurationKey<QColor>& background();
        static const ConfigurationKey<QColor>& text();
        static const ConfigurationKey<QColor>& separator();
        // Independent of the base colours: it is red until the theme sets it.
        static const ConfigurationKey<QColor>& quickSelectNoResultsHighlighting();
    };

    // "tableHeader"
    class TableHeader final : public ConfigurationSliceBase<TableHeader> {
    public:
        static ConfigurationPath staticBasePath() { return "tableHeader"; }
        static std::string staticDescription() { return "Table header theme"; }
        static std::vector<AnyConfigurationKey> declaredKeys();
        static const ConfigurationKey<QColor>& background();
        static const ConfigurationKey<QColor>& text();
        static const ConfigurationKey<QColor>& separator();
        // Lies at pressed.background, apart from the section's plain "background".
        static const ConfigurationKey<QColor>& pressedBackground();
    };

    // "actionBar"
    class ActionBar final : public ConfigurationSliceBase<ActionBar> {
    public:
        static ConfigurationPath staticBasePath() { return "actionBar"; }
        static std::string staticDescription() { return "Action bar theme"; }
        static std::vector<AnyConfigurationKey> declaredKeys();
        static const ConfigurationKey<QColor>& background();
        static const ConfigurationKey<QColor>& separator();
        static const ConfigurationKey<QColor>& buttonBackground();
        // Defaults to Base::text like buttonText, so hotkeys stand out only when a theme sets one
        // of the two.
        static const ConfigurationKey<QColor>& buttonHotkey();
        static const ConfigurationKey<QColor>& buttonText();
    };

    // "searchBar"
    class SearchBar final : public ConfigurationSliceBase<SearchBar> {
    public:
        static ConfigurationPath staticBasePath() { return "searchBar"; }
        static std::string staticDescription() { return "Search bar theme"; }
        static std::vector<AnyConfigurationKey> declaredKeys();
        // Returns an optional string, empty by default.
        static const ConfigurationKey<std::optional<std::string>>& material();
        static const ConfigurationKey<QColor>& borderColor();
        static const ConfigurationKey<QColor>& queryBackground();
        static const ConfigurationKey<QColor>& queryBorder();
        static const ConfigurationKey<QColor>& queryText();
        // The last path part is "placeholder", without the "Text" of the getter's name. It falls
        // back to queryText, so placeholder and typed text look alike by default.
        static const ConfigurationKey<QColor>& queryPlaceholderText();
        static const ConfigurationKey<bool>& showRowSeparator();
        static const ConfigurationKey<QColor>& rowSeparatorColor();
        static const ConfigurationKey<QColor>& resultsText();
        static const ConfigurationKey<QColor>& resultsHighlighting();
        // Falls back to resultsText first, so a theme that recolours result titles recolours
        // subtitles as well.
        static const ConfigurationKey<QColor>& resultsSubtitle();
        static const ConfigurationKey<QColor>& resultsSelection();
    };

    // "tabs"
    class Tabs final : public ConfigurationSliceBase<Tabs> {
    public:
        static ConfigurationPath staticBasePath() { return "tabs"; }
        static std::string staticDescription() { return "Tabs theme"; }
        static std::vector<AnyConfigurationKey> declaredKeys();
        static const ConfigurationKey<QColor>& background();
        static const ConfigurationKey<QColor>& separator();
        static const ConfigurationKey<QColor>& inactiveBackground();
        static const ConfigurationKey<QColor>& inactiveText();
        // Independent of inactiveBackground: setting one never changes the other.
        static const ConfigurationKey<QColor>& activeBackground();
        static const ConfigurationKey<QColor>& activeText();
    };

    // "progressBar"
    class ProgressBar final : public ConfigurationSliceBase<ProgressBar> {
    public:
        static ConfigurationPath staticBasePath() { return "progressBar"; }
        static std::string staticDescription() { return "Progress bar theme"; }
        static std::vector<AnyConfigurationKey> declaredKeys();
        // Follows Base::background by default, while the border follows Base::separator.
        static const ConfigurationKey<QColor>& progress();
        static const ConfigurationKey<QColor>& border();
    };
};

} // namespace tovra
