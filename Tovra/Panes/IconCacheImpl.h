#pragma once

#include "Platform/Dispatch/DispatchQueue.h"
#include "Tovra/ListView/IconCache.h"

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace tovra {

// The application's icons by file kind: one folder icon ("folder") for every plain folder, one document
// icon ("text-x-generic") for files without an extension, and one icon per extension, looked up once and
// kept. Extensions are told apart exactly as written ("JPG" is not "jpg").
//
// loadIcon (main thread) never waits: a new extension gets an entry at once, its icon is looked up on the
// background queue and stored from the main queue, so one look-up runs per extension and the entry answers
// nothing until then. genericIcon (any thread) looks a new extension up on the calling thread. At most
// maxEntries extensions are kept; beyond that an entry is dropped and looked up again when next asked.
class IconCacheImpl final : public IconCache {
public:
    static constexpr std::size_t maxEntries = 32768;

    struct Environment {
        // The icon of files with an extension; called on background threads, and also on the calling
        // thread of genericIcon.
        std::function<Icon(const std::string& extension)> iconOfExtension = mimeTypeIcon;
        platform::DispatchQueue* background = &platform::globalQueue();
        platform::DispatchQueue* main = &platform::mainQueue();
    };

    explicit IconCacheImpl(Environment environment);
    IconCacheImpl() : IconCacheImpl(Environment{}) {}
    static const std::shared_ptr<IconCacheImpl>& shared();

    std::optional<Icon> loadIcon(const FileInfo& info) override;
    Icon genericIcon(const FileInfo& info) const override;

    static Icon folderIcon() { return Icon::themeName("folder"); }
    static Icon documentIcon() { return Icon::themeName("text-x-generic"); }
    // The icon name of the MIME type the extension suggests, or that type's generic icon name when the
    // icon theme has no icon of the first. Any thread: the theme is asked on the main thread, once per name.
    static Icon mimeTypeIcon(const std::string& extension);

    std::size_t entryCount() const;

private:
    struct Entry {
        // Null while the icon is being looked up.
        std::atomic<std::shared_ptr<const Icon>> icon;
    };

    // The entry of extension and whether it was made now.
    std::pair<std::shared_ptr<Entry>, bool> entry(const std::string& extension) const;

    const Environment m_environment;
    mutable std::mutex m_mutex;
    mutable std::unordered_map<std::string, std::shared_ptr<Entry>> m_entries;
};

} // namespace tovra
