#pragma once

#include "Tovra/LookUp/MetadataQuery.h"
#include "Tovra/Popups/ItemMatcher.h"
#include "TovraApi/FileModel/File.h"
#include "TovraApi/UI/SearchBarItemProvider.h"

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace platform {
class DispatchQueue;
}

namespace tovra {

// The MIME type a file name suggests and that type's ancestors, by the shared MIME database; any thread.
std::vector<std::string> lookUpMimeTypesByName(std::string_view name);

// The running query of one look-up bar, shared by its provider and its delegate: either may stop it.
struct LookUpQuerySlot {
    std::shared_ptr<MetadataQuery> query;
    // Stops the query, if any, and empties the slot.
    void stop();
};

// Where a look-up searches: under a folder, or the whole computer.
struct LookUpScope {
    std::optional<File> folder;
    static LookUpScope localComputer() { return {}; }
    static LookUpScope under(File folder) { return {std::move(folder)}; }
};

// Feeds the look-up bar: a typed path ("/", "./", and "~/" on a local folder) lists its folder; other text
// runs a metadata query for names that match it and hold every filter token, below the filter suggestions.
class LookUpSearchBarItemProvider final : public SearchBarItemProvider {
public:
    static constexpr std::size_t maximumItems = 500;

    struct Environment {
        MetadataQueryFactory makeQuery;
        // "core.lookup.mode": "substring", else prefix matching.
        std::function<std::string()> lookupMode;
        platform::DispatchQueue* background = nullptr;
        // The walking query, the configured mode and the global queue.
        static Environment standard();
    };

    // The folder a typed path lists and the beginning of the names listed.
    struct QueryLocation {
        File folder;
        std::string namePrefix;
    };

    LookUpSearchBarItemProvider(std::shared_ptr<LookUpQuerySlot> slot, File contextFolder, LookUpScope scope,
                                Environment environment);

    void provide(const SearchBarQuery& query,
                 const std::shared_ptr<SearchBarItemCollector>& collector) override;
    std::optional<SearchBarQuery> completedQuery(const SearchBarItem& item,
                                                 const SearchBarQuery& query) override;

    std::optional<QueryLocation> queryLocation(std::string_view text) const;
    // The folders the query walks: the scope's folder, or the home folder and then "/".
    const std::vector<std::string>& scopes() const { return m_scopes; }

private:
    std::shared_ptr<LookUpQuerySlot> m_slot;
    File m_contextFolder;
    std::vector<std::string> m_scopes;
    Environment m_environment;
    // Each provide takes the next stamp; a listing of an older stamp stops and delivers nothing.
    std::shared_ptr<std::atomic<std::uint64_t>> m_stamp = std::make_shared<std::atomic<std::uint64_t>>(0);
};

} // namespace tovra
