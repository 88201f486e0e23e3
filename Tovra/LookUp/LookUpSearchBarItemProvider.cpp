/*
 * Answers each query of the look-up bar and turns a chosen row into the next query. Each provide
 * first ends the work before it, by stopping the slot's query and taking a new stamp, and then
 * goes one of three ways: a typed path is listed on the background queue, an empty query gets an
 * empty final answer, and other text starts a metadata query whose paths go out below the filter
 * suggestions. The stamp guards listings and the slot guards metadata queries, so an outdated
 * answer is held back whichever kind it was. Listing and completion both read the typed text
 * through queryLocation, so they agree on the folder.
 */
#include "Tovra/LookUp/LookUpSearchBarItemProvider.h"

#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Text/Text.h"
#include "Tovra/Config/ActionBehaviorConfiguration.h"
#include "Tovra/LookUp/LookUpFilters.h"
#include "Tovra/LookUp/LookUpPreparedQuery.h"
#include "Tovra/LookUp/LookUpSearchBarPathItem.h"
#include "Tovra/LookUp/WalkerMetadataQuery.h"
#include "Tovra/Popups/SimpleSearchBarPresentation.h"
#include "TovraApi/Configuration/Configuration.h"
#include "TovraApi/FileModel/FileInfo.h"
#include "TovraApi/FileModel/FileIterator.h"
#include "TovraApi/FileModel/FileSystem.h"
#include "TovraApi/UI/SearchBarItemCollector.h"

#include <QMimeDatabase>
#include <algorithm>

namespace tovra {

namespace {

// "~/" counts only for a local context folder; elsewhere such text goes on to the metadata search.
// A lone "~" is not a typed path here.
bool isTypedPath(const std::string& text, bool localFolder) {
    return text.starts_with('/') || text.starts_with("./") || (localFolder && text.starts_with("~/"));
}

// A file without a file system counts as not local.
bool fileSystemIsLocal(const File& file) {
    return file.fileSystem() && file.fileSystem()->isLocal();
}

// Lists the location's entries whose names begin with the prefix, hidden ones left out, 500 at most,
// sorted by the code points of their composed names. A newer stamp ends the listing unseen.
void listLookUpFolder(const LookUpSearchBarItemProvider::QueryLocation& location,
                      const std::shared_ptr<SearchBarItemCollector>& collector,
                      const std::shared_ptr<std::atomic<std::uint64_t>>& stamp, std::uint64_t own) {
    std::vector<std::shared_ptr<LookUpSearchBarPathItem>> items;
    std::shared_ptr<FileIterator> children;
    try {
        children = location.folder.getChildren();
        // Only kept entries count towards the limit, not hidden or unmatched ones. Sorting comes
        // later, so a larger folder gives the first 500 matches in listing order, not the first
        // 500 by name.
        while (items.size() < LookUpSearchBarItemProvider::maximumItems) {
            if (stamp->load() != own)
                break;
            const auto entry = children->next();
            if (!entry)
                break;
            std::string name = entry->path().name();
            if (!location.namePrefix.empty() && !platform::text::hasPrefix(name, location.namePrefix, true))
                continue;
            std::optional<FileInfo> info;
            // A failed read leaves info empty, and the entry is still listed, as neither hidden
            // nor a folder.
            try {
                info =
                    entry->tryCanonicalize().readInfo(FileInfoFields::mode | FileInfoFields::hiddenAttribute);
            } catch (...) {
            }
            if (info && info->isHidden())
                continue;
            const bool isFolder = info && info->isFolder();
            items.push_back(
                std::make_shared<LookUpSearchBarPathItem>(entry->path(), std::move(name), isFolder));
        }
    } catch (...) {
        // A failing listing ends here; what it gave still goes out.
    }
    // Null when getChildren itself threw. Standing after the catch, this also runs when the loop
    // broke off or failed.
    if (children)
        children->dispose();
    // A newer query may have come after the loop's last check.
    if (stamp->load() != own)
        return;
    // The composed names are made once here instead of in every comparison of the sort. The move
    // below is only a cast until the pair is built, so the name is read before the item is
    // emptied.
    std::vector<std::pair<std::string, std::shared_ptr<LookUpSearchBarPathItem>>> keyed;
    keyed.reserve(items.size());
    for (auto& item : items)
        keyed.emplace_back(platform::text::nfc(item->name()), std::move(item));
    // UTF-8 bytes order as code points do.
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    SearchBarItems sorted;
    sorted.reserve(keyed.size());
    for (auto& [key, item] : keyed)
        sorted.push_back(std::move(item));
    collector->collect(sorted, true);
}

// Puts the suggestions first and at most 500 paths below them: 3 suggestions and 800 paths give a
// limit of 503 rows. A path that does not parse takes no place, so a later one can fill it. The
// suggestions are copied because every progress report builds its list anew from them.
SearchBarItems lookUpResultItems(const SearchBarItems& suggestions, const std::vector<std::string>& paths) {
    SearchBarItems items = suggestions;
    const std::size_t limit =
        suggestions.size() + std::min(paths.size(), LookUpSearchBarItemProvider::maximumItems);
    for (const auto& text : paths) {
        if (items.size() >= limit)
            break;
        const auto path = Path::parse(text);
        if (!path)
            continue;
        items.push_back(std::make_shared<LookUpSearchBarPathItem>(*path, path->name(), false));
    }
    return items;
}

} // namespace

std::vector<std::string> lookUpMimeTypesByName(std::string_view name) {
    // QMimeDatabase may be used from any thread.
    static const QMimeDatabase database;
    // Goes by the extension alone, so the file is never opened. An unknown extension yields the
    // database's default type, which is reported as no types at all.
    const QMimeType type = database.mimeTypeForFile(QString::fromUtf8(name.data(), qsizetype(name.size())),
                                                    QMimeDatabase::MatchExtension);
    if (!type.isValid() || type.isDefault())
        return {};
    std::vector<std::string> types{type.name().toStdString()};
    for (const QString& ancestor : type.allAncestors())
        types.push_back(ancestor.toStdString());
    return types;
}

void LookUpQuerySlot::stop() {
    // The query is moved out before it is stopped, so the slot is already empty if stop leads back
    // here, and the local pointer keeps the query alive during the call.
    if (auto running = std::move(query)) {
        query.reset();
        running->stop();
    }
}

LookUpSearchBarItemProvider::Environment LookUpSearchBarItemProvider::Environment::standard() {
    return {
        [](MetadataPredicate predicate, std::vector<std::string> scopes) -> std::shared_ptr<MetadataQuery> {
            return std::make_shared<WalkerMetadataQuery>(
                std::move(predicate), std::move(scopes),
                WalkerMetadataQuery::Environment::standard(lookUpMimeTypesByName));
        },
        [] {
            // Read anew whenever it is called, so a changed setting takes effect with the next
            // query. Without a configuration the mode is prefix.
            const auto configuration = searchBarConfiguration();
            return configuration ? configuration->get(ActionBehaviorConfiguration::lookupMode())
                                 : std::string("prefix");
        },
        &platform::globalQueue()};
}

LookUpSearchBarItemProvider::LookUpSearchBarItemProvider(std::shared_ptr<LookUpQuerySlot> slot,
                                                         File contextFolder, LookUpScope scope,
                                                         Environment environment)
    : m_slot(std::move(slot)), m_contextFolder(std::move(contextFolder)),
      m_environment(std::move(environment)) {
    if (scope.folder) {
        m_scopes = {scope.folder->path().rawValue()};
    } else {
        // Home comes first so that its files are found early. The walk leaves out scopes it has
        // finished when it meets them under "/"; a home that is itself "/" is listed once.
        m_scopes = {Path::userHome().rawValue()};
        if (!Path::userHome().isRoot())
            m_scopes.push_back("/");
    }
}

void LookUpSearchBarItemProvider::provide(const SearchBarQuery& query,
                                          const std::shared_ptr<SearchBarItemCollector>& collector) {
    m_slot->stop();
    // A listing stays current as long as the shared stamp equals its own number; the next provide
    // raises it and so ends the listing.
    const std::uint64_t own = ++*m_stamp;

    if (isTypedPath(query.text, fileSystemIsLocal(m_contextFolder))) {
        // The text is resolved before the job is queued, and the job captures no provider, so it
        // may outlive this object. A text that resolves to nothing still gets an empty final
        // answer.
        auto location = queryLocation(query.text);
        m_environment.background->async([location = std::move(location), collector, stamp = m_stamp, own] {
            if (location)
                listLookUpFolder(*location, collector, stamp, own);
            else if (stamp->load() == own)
                collector->collect({}, true);
        });
        return;
    }
    if (query.isEmpty()) {
        collector->collect({}, true);
        return;
    }

    MetadataPredicate predicate;
    predicate.text = query.text;
    // Anything but "substring", a missing function included, means prefix matching.
    predicate.substring = m_environment.lookupMode && m_environment.lookupMode() == "substring";
    for (const auto& token : query.predicates)
        if (const auto* filter = dynamic_cast<const StringLookUpFilter*>(token.get()))
            predicate.filters.push_back(*filter);
    // Made once per query and shared unchanged by both callbacks.
    auto suggestions = std::make_shared<const SearchBarItems>(lookUpFilters(query.text));

    auto metadataQuery = m_environment.makeQuery(std::move(predicate), m_scopes);
    if (!metadataQuery) {
        collector->collect({}, true);
        return;
    }
    // Stored before the start, so that closing the bar can stop the query from its first moment.
    m_slot->query = metadataQuery;
    // The callbacks hold the query weakly; a strong pointer would let the query own itself through
    // them.
    const std::weak_ptr<MetadataQuery> weakQuery = metadataQuery;
    metadataQuery->start(
        [collector, suggestions](const std::vector<std::string>& paths) {
            collector->collect(lookUpResultItems(*suggestions, paths), false);
        },
        [collector, suggestions, weakSlot = std::weak_ptr<LookUpQuerySlot>(m_slot),
         weakQuery](const std::vector<std::string>& paths) {
            collector->collect(lookUpResultItems(*suggestions, paths), true);
            // Weak: a query that keeps its callbacks must not keep the slot holding it.
            const auto slot = weakSlot.lock();
            // A later provide may have put another query in the slot, and that one must keep
            // running.
            if (const auto finished = weakQuery.lock(); slot && finished && slot->query == finished)
                slot->stop();
        });
}

std::optional<SearchBarQuery> LookUpSearchBarItemProvider::completedQuery(const SearchBarItem& item,
                                                                          const SearchBarQuery& query) {
    if (const auto* pathItem = dynamic_cast<const LookUpSearchBarPathItem*>(&item)) {
        const auto location = queryLocation(query.text);
        if (!location)
            return std::nullopt;
        SearchBarQuery completed;
        // With the text "/us" the location is "/" and "us", so choosing the folder row usr gives
        // "/usr/". The closing slash makes the next provide list what is inside it.
        completed.text = location->folder.path().resolve(pathItem->name()).rawValue();
        if (pathItem->isFolder())
            completed.text += "/";
        completed.predicates = query.predicates;
        return completed;
    }
    if (const auto* filter = dynamic_cast<const StringLookUpFilter*>(&item)) {
        // The text stays empty: the filter token takes the place of what was typed, and earlier
        // tokens are kept.
        SearchBarQuery completed;
        completed.predicates = query.predicates;
        completed.predicates.push_back(std::make_shared<StringLookUpFilter>(*filter));
        return completed;
    }
    return std::nullopt;
}

std::optional<LookUpSearchBarItemProvider::QueryLocation>
LookUpSearchBarItemProvider::queryLocation(std::string_view text) const {
    // Splits typed text into a folder and a name prefix: "/usr/lo" gives "/usr" and "lo", while
    // "/usr/" gives "/usr" and an empty prefix, which lists everything not hidden. Text that
    // cannot be resolved, or has no parent, gives no location.
    const std::string_view trimmed = trimmedOfBlanks(text);
    if ((trimmed.starts_with("~/") || trimmed == "~") && !fileSystemIsLocal(m_contextFolder))
        return std::nullopt;
    try {
        File resolved = m_contextFolder.resolveTypedText(trimmed);
        if (trimmed.ends_with('/'))
            return QueryLocation{std::move(resolved), ""};
        auto parent = resolved.parent();
        if (!parent)
            return std::nullopt;
        return QueryLocation{std::move(*parent), resolved.path().name()};
    } catch (...) {
        return std::nullopt;
    }
}

} // namespace tovra
