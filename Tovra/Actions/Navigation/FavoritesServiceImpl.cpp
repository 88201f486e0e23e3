/*
 * Keeps the favorites file as a parsed document and derives the list of favorites from it, both
 * cached behind counters. Moving the configuration counter makes the next use read the file again
 * and rebuild the list; moving the favorites counter rebuilds the list alone from the document in
 * memory. Adding a favorite relies on this order: force a fresh read, refuse if it failed, change
 * the document in place, move the favorites counter, then save. Failures reach the user through
 * the presenter, when there is one, and not as exceptions from the save.
 */
#include "Tovra/Actions/Navigation/FavoritesServiceImpl.h"

#include "Platform/Text/Text.h"
#include "Tovra/Config/PathPlaceholders.h"
#include "TovraApi/Errors/TovraError.h"
#include "TovraApi/FileModel/Path.h"
#include "TovraApi/Util/Threads.h"

namespace tovra {

namespace {

// Meant for failed reads only: the caller must have ruled out parsed and missing, since the
// default branch would report errors for those as well.
std::string favoritesReadProblem(const FavoritesServiceImpl::Document& document) {
    switch (document.status) {
    case ConfigurationFileStatus::unreadable:
        return "favorites.nodra could not be read and was not changed.";
    case ConfigurationFileStatus::notUtf8:
        return "favorites.nodra is not UTF-8 text and was not changed.";
    default:
        return "favorites.nodra has errors and was not changed (" + document.problem +
               "). Fix it and try again.";
    }
}

} // namespace

// The counters are declared before the cached values in the class, so they already exist when they
// are passed on here. Both lambdas capture this, which ties the cached values to this one object.
FavoritesServiceImpl::FavoritesServiceImpl(std::shared_ptr<const ConfigurationManager> manager,
                                           ConfigurationManager::ErrorPresenter presenter)
    : m_manager(std::move(manager)), m_presenter(std::move(presenter)),
      m_document({m_configurationCounter},
                 [this] {
                     auto read = allowFileAccessInMainThread([&] {
                         return ConfigurationFileReader::read(m_manager->favoritesFile().path(), true);
                     });
                     // A file that does not read or parse keeps the favorites of the read before.
                     if (read.status != ConfigurationFileStatus::parsed &&
                         read.status != ConfigurationFileStatus::missing && m_lastRoot)
                         read.root = m_lastRoot;
                     // Only the root may come from an older read. Status and problem still
                     // describe the latest one, so readProblem() reports it and addFavorite()
                     // refuses to save.
                     m_lastRoot = read.root;
                     return Document{std::move(read.root), read.status, std::move(read.problem)};
                 }),
      m_items({m_configurationCounter, m_favoritesCounter},
              [this] { return parseFavoriteItems(*m_document.value().root); }) {}

const std::vector<FavoriteItem>& FavoritesServiceImpl::items() {
    return m_items.value();
}

std::optional<std::string> FavoritesServiceImpl::readProblem() {
    const auto& document = m_document.value();
    // A missing file is no problem, just a list without favorites. With a real problem, items()
    // may still return the entries of an earlier read.
    if (document.status == ConfigurationFileStatus::parsed ||
        document.status == ConfigurationFileStatus::missing)
        return std::nullopt;
    return "favorites.nodra can't be used (" + document.problem + ").";
}

std::vector<FavoriteItem> FavoritesServiceImpl::parseFavoriteItems(const nodra::NodraObject& object) {
    std::vector<FavoriteItem> result;
    for (const auto& [key, value] : object) {
        if (!value)
            continue;
        if (value->isNull()) {
            result.push_back(FavoriteItem::separator());
        } else if (const auto text = value->asString()) {
            result.push_back(text->empty() ? FavoriteItem::separator()
                                           : FavoriteItem::location({key, *text}));
        } else if (const auto group = value->asObject(); group && group->isNotEmpty()) {
            // An object in which nothing counts as an entry leaves no group: in {"Work": {"Old":
            // {}}} the empty "Old" is skipped, so "Work" has no items and is dropped too.
            auto items = parseFavoriteItems(*group);
            if (!items.empty())
                result.push_back(FavoriteItem::group(key, std::move(items)));
        }
    }
    return result;
}

std::string FavoritesServiceImpl::uniqueFavoriteName(const nodra::NodraObject& object,
                                                     const std::string& name) {
    if (!object.contains(name))
        return name;
    // With "Docs" and "Docs (2)" taken, n = 2 fails and n = 3 gives "Docs (3)". The loop ends
    // because the object has finitely many keys.
    for (int n = 2;; ++n) {
        auto candidate = name + " (" + std::to_string(n) + ")";
        if (!object.contains(candidate))
            return candidate;
    }
}

void FavoritesServiceImpl::addFavorite(const std::optional<std::string>& name, const std::string& path) {
    std::string key;
    if (name) {
        key = *name;
    } else {
        // The name comes from the folder the text names; the text itself is stored as written.
        const auto parsed = Path::parse(expandPathPlaceholders(path));
        if (!parsed)
            return;
        key = parsed->name();
    }
    // The file is UTF-8 text: a path with other bytes would be written as a look-alike that names another
    // folder, so it is not written at all.
    if (!platform::text::isValidUtf8(path)) {
        if (m_presenter)
            m_presenter(
                std::make_exception_ptr(TovraError(
                    "favorites", 2,
                    "The path of \"" + key +
                        "\" is not UTF-8 text, which favorites.nodra cannot hold. It was not added.")),
                failureTitle());
        return;
    }
    // Built on what the file holds now, never on an older read: a change made since is not written over.
    m_configurationCounter->inc();
    const auto& document = m_document.value();
    if (document.status != ConfigurationFileStatus::parsed &&
        document.status != ConfigurationFileStatus::missing) {
        // Saving over a file that did not read would lose it.
        if (m_presenter)
            m_presenter(std::make_exception_ptr(TovraError("favorites", 1, favoritesReadProblem(document))),
                        failureTitle());
        return;
    }
    // The document is const but its root is a shared pointer, so this edits the cached object
    // itself. m_lastRoot points to the same object, so a later read that fails falls back to a
    // list that includes the addition.
    auto& root = *document.root;
    // The same name with the same path is already there, so nothing is written. If "Docs" holds
    // "/a/Docs", adding "/a/Docs" stops here, while "/b/Docs" is stored as "Docs (2)".
    if (const auto existing = root.value(key))
        if (existing->asString() == path)
            return;
    root.set(uniqueFavoriteName(root, key), nodra::toNodra(path));
    // The edit in place moves no counter by itself; without this, items() would go on returning
    // the list built before it.
    m_favoritesCounter->inc();
    save(root);
}

QString FavoritesServiceImpl::failureTitle() const {
    return QStringLiteral("Can't save favorites file %1")
        .arg(QString::fromStdString(m_manager->favoritesFile().path().rawValue()));
}

void FavoritesServiceImpl::save(const nodra::NodraObject& root) {
    try {
        allowFileAccessInMainThread([&] { m_manager->saveFile(m_manager->favoritesFile(), root.render()); });
    } catch (...) {
        // The exception has to be picked up inside the handler, as std::current_exception() is
        // null once it has ended.
        if (m_presenter)
            m_presenter(std::current_exception(), failureTitle());
    }
}

} // namespace tovra
