#pragma once

#include "Tovra/Config/ConfigurationFileReader.h"
#include "Tovra/Config/ConfigurationManager.h"
#include "Tovra/Panes/FavoritesService.h"
#include "TovraApi/Util/CachedValue.h"

#include <QString>
#include <memory>

namespace tovra {

// Owns favorites.nodra: reads it when configurationCounter() moved, adds entries to the parsed document
// (comments and order kept) and writes it back through the configuration manager.
class FavoritesServiceImpl final : public FavoritesService {
public:
    // The favorites file as last read: its root object and how the read went. A file that does not read
    // or parse has the root of the read before, when there was one, else an empty one.
    struct Document {
        nodra::ObjectPtr root;
        ConfigurationFileStatus status = ConfigurationFileStatus::missing;
        std::string problem;
    };

    explicit FavoritesServiceImpl(
        std::shared_ptr<const ConfigurationManager> manager,
        ConfigurationManager::ErrorPresenter presenter = ConfigurationManager::showErrorAlert);

    const std::vector<FavoriteItem>& items() override;
    // Adds to what the file holds now (read again first). A file that exists but does not read or parse is
    // left alone: nothing is added and the problem is shown under "Can't save favorites file <path>", as are
    // a failed write and a path that is not UTF-8 (the file cannot hold it).
    void addFavorite(const std::optional<std::string>& name, const std::string& path) override;
    SimpleCounter& configurationCounter() override { return *m_configurationCounter; }
    std::optional<std::string> readProblem() override;
    void reloadConfiguration() override {}

    // The entries of a favorites object in file order: non-empty text a location, null or "" a separator,
    // a non-empty object a group (dropped when nothing in it is an entry); everything else is skipped.
    static std::vector<FavoriteItem> parseFavoriteItems(const nodra::NodraObject& object);
    // name when object has no such key, else the first free "name (n)" for n = 2, 3, …
    static std::string uniqueFavoriteName(const nodra::NodraObject& object, const std::string& name);

    const Document& document() { return m_document.value(); }

private:
    void save(const nodra::NodraObject& root);
    QString failureTitle() const;

    std::shared_ptr<const ConfigurationManager> m_manager;
    ConfigurationManager::ErrorPresenter m_presenter;
    std::shared_ptr<SimpleCounter> m_configurationCounter = std::make_shared<SimpleCounter>();
    std::shared_ptr<SimpleCounter> m_favoritesCounter = std::make_shared<SimpleCounter>();
    // The root of the last read that parsed or found no file.
    nodra::ObjectPtr m_lastRoot;
    CachedValue<Document> m_document;
    CachedValue<std::vector<FavoriteItem>> m_items;
};

} // namespace tovra
