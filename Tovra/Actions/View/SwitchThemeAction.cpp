/*
 * Lets the user pick a theme in a search bar, previewing the highlighted one and storing the
 * chosen one. apply() joins a provider, which reads and ranks the theme files on the global queue,
 * with a delegate that works on the configuration manager. A preview only sets the manager's
 * theme, while a choice writes the theme's name to the configuration. Closing the bar reloads with
 * the configured theme, which ends a preview that was not chosen.
 */
#include "Tovra/Actions/View/SwitchThemeAction.h"

#include "Platform/Dispatch/DispatchQueue.h"
#include "Tovra/Config/ConfigurationManager.h"
#include "Tovra/Popups/SearchBarWindowController.h"
#include "Tovra/Popups/SimpleSearchBarPresentation.h"
#include "TovraApi/Plugins/FrameworkGlobals.h"
#include "TovraApi/Plugins/GlobalContext.h"
#include "TovraApi/Theme/StyleConfiguration.h"
#include "TovraApi/UI/ActionContext.h"
#include "TovraApi/UI/SearchBarItemCollector.h"
#include "TovraApi/UI/WindowContext.h"
#include "TovraApi/Util/Threads.h"

namespace tovra {

SearchBarItems makeThemeSearchBarItems(std::string_view query, const std::vector<ThemeFile>& files) {
    FilterableItems items;
    items.reserve(files.size());
    // The index becomes the row's filter key, so files with equal names stay apart: two named
    // "Dark" at positions 0 and 3 have the keys "0" and "3".
    for (std::size_t index = 0; index < files.size(); ++index)
        items.push_back(std::make_shared<ThemeSearchBarItem>(files[index], index));
    return filterSearchBarItemsWithLayoutFallback(query, items);
}

void ThemesSearchBarItemProvider::provide(const SearchBarQuery& query,
                                          const std::shared_ptr<SearchBarItemCollector>& collector) {
    // Everything is captured by value because the block can run after this call has returned, when
    // the query and the provider may be gone. An unset reader still delivers, with an empty list,
    // so the query gets its complete answer.
    platform::globalQueue().async([themeFiles = m_themeFiles, text = query.text, collector] {
        collector->collect(
            makeThemeSearchBarItems(text, themeFiles ? themeFiles() : std::vector<ThemeFile>{}), true);
    });
}

void ThemesSearchBarDelegate::searchBarClosed() {
    if (m_environment.reloadConfiguration)
        m_environment.reloadConfiguration(true);
}

void ThemesSearchBarDelegate::selectionChanged(const std::shared_ptr<SearchBarItem>& item) {
    const auto* theme = dynamic_cast<const ThemeSearchBarItem*>(item.get());
    // A null item or one of another class casts to null, and the theme on show stays.
    auto* manager = m_environment.manager ? m_environment.manager() : nullptr;
    if (!theme || !manager)
        return;
    manager->setTheme(Theme::fromNodra(*theme->file().theme()));
    // False keeps the preview: with true the reload would put the configured theme back at once.
    if (m_environment.reloadConfiguration)
        m_environment.reloadConfiguration(false);
}

SearchBarChosenResult ThemesSearchBarDelegate::choose(const std::shared_ptr<SearchBarItem>& item,
                                                      const SearchBarQuery&) {
    const auto* theme = dynamic_cast<const ThemeSearchBarItem*>(item.get());
    auto* manager = m_environment.manager ? m_environment.manager() : nullptr;
    if (!theme || !manager)
        return SearchBarChosenResult::doNothing;
    const auto& key = StyleConfiguration::theme();
    // The old value is kept for undoing a failed save. An absent key is told apart from a stored
    // name, since one is undone by removing the key and the other by setting the name again.
    const auto before = (*manager->conf())[key.path().path()];
    const auto previousName = before ? before->asString() : std::nullopt;
    manager->set(ConfigurationKind::configuration, key, theme->file().name());
    // Saving touches the disk on the main thread, hence the explicit permission. It finishes
    // before the result is returned, so the outcome is settled when the bar closes.
    const bool saved = allowFileAccessInMainThread([&] { return manager->saveConfigurationShowingErrors(); });
    if (!saved) {
        // Kept in memory, the name would apply at the next reload although conf.nodra does not hold it.
        if (previousName)
            manager->set(ConfigurationKind::configuration, key, *previousName);
        else if (!before)
            manager->remove(ConfigurationKind::configuration, key.path());
    }
    // The bar closes after a failed save too; the name has been taken back by then.
    return SearchBarChosenResult::close;
}

ThemePickerEnvironment SwitchThemeAction::standardEnvironment(std::function<void(bool)> reloadConfiguration) {
    // The manager is looked up on each call, so the environment can be made before the global
    // context is set; until then callers get null.
    return {[]() -> ConfigurationManager* {
                if (!Internal::isGlobalContextSet())
                    return nullptr;
                const auto configuration = globalContext()->configuration();
                return configuration ? &ConfigurationManager::fromConfiguration(*configuration) : nullptr;
            },
            std::move(reloadConfiguration)};
}

void SwitchThemeAction::apply(const ActionContext& context) const {
    auto* manager = m_environment.manager ? m_environment.manager() : nullptr;
    if (!manager || !context.window)
        return;
    // The manager outlives every window; its theme files are read on the global queue.
    auto provider =
        std::make_shared<ThemesSearchBarItemProvider>([manager] { return manager->themeFiles(); });
    auto presentation = std::make_shared<SimpleSearchBarPresentation>(makeSearchBarTextAttributes(true));
    // The delegate gets its own copy of the environment, so the open bar doesn't depend on this
    // action.
    auto delegate = std::make_shared<ThemesSearchBarDelegate>(m_environment);
    showSearchBar("Switch Theme", true, std::move(provider), std::move(presentation), std::move(delegate),
                  std::nullopt, *context.window);
}

} // namespace tovra
