#pragma once

#include "Tovra/Config/ThemeFile.h"
#include "Tovra/Popups/ItemMatcher.h"
#include "TovraApi/UI/Action.h"
#include "TovraApi/UI/SearchBarDelegate.h"
#include "TovraApi/UI/SearchBarItemProvider.h"
#include "TovraApi/UI/SimpleSearchBarItem.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovra {

class ConfigurationManager;

// A row of the themes picker: the theme's name. Two files that name the same theme are two rows.
class ThemeSearchBarItem final : public SimpleSearchBarItem, public FilterableSearchBarItem {
public:
    ThemeSearchBarItem(ThemeFile file, std::size_t index) : m_file(std::move(file)), m_index(index) {}

    const ThemeFile& file() const { return m_file; }
    std::string itemText() const override { return m_file.name(); }
    std::optional<std::string> hint() const override { return std::nullopt; }
    std::string filterName() const override { return m_file.name(); }
    std::string filterKey() const override { return std::to_string(m_index); }

private:
    ThemeFile m_file;
    std::size_t m_index;
};

// The theme files in their order, ranked against the query, with the Russian-layout retry.
SearchBarItems makeThemeSearchBarItems(std::string_view query, const std::vector<ThemeFile>& files);

// Reads and ranks the theme files on the global queue; one complete delivery per query.
class ThemesSearchBarItemProvider final : public SearchBarItemProvider {
public:
    // Called off the main thread.
    using ThemeFilesReader = std::function<std::vector<ThemeFile>()>;
    explicit ThemesSearchBarItemProvider(ThemeFilesReader themeFiles) : m_themeFiles(std::move(themeFiles)) {}

    void provide(const SearchBarQuery& query,
                 const std::shared_ptr<SearchBarItemCollector>& collector) override;
    std::optional<SearchBarQuery> completedQuery(const SearchBarItem&, const SearchBarQuery&) override {
        return std::nullopt;
    }

private:
    ThemeFilesReader m_themeFiles;
};

// What the themes picker changes: the application's configuration and how it is reloaded.
struct ThemePickerEnvironment {
    std::function<ConfigurationManager*()> manager;
    // Reads the configuration again and redraws everything; with true the configured theme too.
    std::function<void(bool reloadTheme)> reloadConfiguration;
};

// Previews the highlighted theme, stores a chosen one in conf.nodra and restores the configured theme
// when the bar closes.
class ThemesSearchBarDelegate final : public SearchBarDelegate {
public:
    explicit ThemesSearchBarDelegate(ThemePickerEnvironment environment)
        : m_environment(std::move(environment)) {}

    void searchBarClosed() override;
    void selectionChanged(const std::shared_ptr<SearchBarItem>& item) override;
    // Writes the name under behavior.theme; when conf.nodra can't be written the error shows and the
    // name is taken back, so that closing restores the configured theme.
    SearchBarChosenResult choose(const std::shared_ptr<SearchBarItem>& item,
                                 const SearchBarQuery& query) override;

private:
    ThemePickerEnvironment m_environment;
};

// "core.theme": the themes picker over the window, previewing as the highlight moves.
class SwitchThemeAction final : public Action {
public:
    explicit SwitchThemeAction(ThemePickerEnvironment environment) : m_environment(std::move(environment)) {}

    // The global context's configuration manager, reloaded by reloadConfiguration.
    static ThemePickerEnvironment standardEnvironment(std::function<void(bool)> reloadConfiguration);

    std::string id() const override { return "core.theme"; }
    std::optional<std::string> deprecatedId() const override { return "core.select.theme"; }
    std::string name() const override { return "Switch Theme"; }
    std::string menuName() const override { return "Switch Theme\u2026"; }
    std::string shortName() const override { return "Theme"; }
    bool isApplicable(const ActionContext&) const override { return true; }
    void apply(const ActionContext& context) const override;
    void setup(QAction&, const ActionContext&) const override {}

private:
    ThemePickerEnvironment m_environment;
};

} // namespace tovra
