#pragma once

#include "TovraApi/FileModel/File.h"
#include "TovraApi/FileModel/Path.h"

#include <deque>
#include <optional>
#include <vector>

namespace tovra {

// The local folders a pane has shown, most recent first, with the folders "forward" returns to.
class PaneHistory {
public:
    virtual ~PaneHistory() = default;

    // Most recent first; the first is the shown folder once it was visited. At most 20, no two equal.
    virtual const std::deque<File>& items() const = 0;
    virtual const std::deque<File>& backstack() const = 0;

    // Records a folder the pane loaded; folders on non-local file systems are ignored.
    virtual void visit(const File& folder, bool clearForward) = 0;
    virtual std::optional<File> back() = 0;
    virtual std::optional<File> forward() = 0;
    // Forgets all but the current folder.
    virtual void clear() = 0;
};

class PaneHistoryImpl : public PaneHistory {
public:
    static constexpr std::size_t maxItems = 20;

    // From a saved pane: each path as a folder of the local file system (it need not exist). Duplicates
    // after the first and entries beyond 20 are dropped, so a hand-edited state keeps the invariant.
    explicit PaneHistoryImpl(const std::vector<Path>& recentLocations);
    explicit PaneHistoryImpl(std::vector<File> items = {});

    const std::deque<File>& items() const override { return m_items; }
    const std::deque<File>& backstack() const override { return m_backstack; }

    void visit(const File& folder, bool clearForward) override;
    std::optional<File> back() override;
    std::optional<File> forward() override;
    void clear() override;

private:
    std::deque<File> m_items;
    std::deque<File> m_backstack;
};

} // namespace tovra
