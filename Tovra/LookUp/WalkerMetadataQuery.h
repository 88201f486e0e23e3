#pragma once

#include "Tovra/LookUp/MetadataQuery.h"

#include <atomic>
#include <cstddef>
#include <memory>
#include <string_view>
#include <sys/types.h>

namespace platform {
class DispatchQueue;
}

namespace tovra {

// The metadata query of Linux: one background job walks the scopes folder by folder, tests names first and
// reads more of a file only when its name matches. Links are never followed, "."-entries neither listed nor
// entered, and pseudo and network file systems not entered. Keeps the best 500 by last access (newest
// first), then birth, then name.
class WalkerMetadataQuery final : public MetadataQuery,
                                  public std::enable_shared_from_this<WalkerMetadataQuery> {
public:
    static constexpr std::size_t maximumResults = 500;

    struct Environment {
        // The MIME type of a file name and that type's ancestors; empty when unknown. Called off the main
        // thread.
        std::function<std::vector<std::string>(std::string_view name)> contentTypes;
        // Opens a folder below parent (a folder descriptor, or AT_FDCWD for an absolute name): a descriptor,
        // or −errno.
        std::function<int(int parent, const char* name)> openFolder;
        platform::DispatchQueue* background = nullptr;
        platform::DispatchQueue* main = nullptr;
        // Kinds and ancestors from the MIME database; the real opening; the global and main queues.
        static Environment standard(std::function<std::vector<std::string>(std::string_view)> contentTypes);
    };

    WalkerMetadataQuery(MetadataPredicate predicate, std::vector<std::string> scopes,
                        Environment environment);

    void start(Progress progress, Finished finished) override;
    void stop() override { m_stopped->store(true); }

    // The most items the search held at once.
    std::size_t mostItemsHeld() const { return m_mostHeld->load(); }

private:
    struct Walk;

    MetadataPredicate m_predicate;
    std::vector<std::string> m_scopes;
    Environment m_environment;
    std::shared_ptr<std::atomic<bool>> m_stopped = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<std::atomic<std::size_t>> m_mostHeld = std::make_shared<std::atomic<std::size_t>>(0);
};

// The type tree of a file: its MIME types (the type first, then its ancestors) and the look-up kinds they
// and the mode give (folder, text, image, executable …).
std::vector<std::string> lookUpTypeTree(std::vector<std::string> mimeTypes, mode_t mode,
                                        std::string_view name);

// How names and the typed text compare: platform::text::looselyFolded.
std::string lookUpFoldedName(std::string_view text);

// Whether a text matches a pattern of "*" (any run) and "?" (any one character).
bool lookUpLikeMatches(std::string_view text, std::string_view pattern);

} // namespace tovra
