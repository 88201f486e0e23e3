/*
 * Keeps a pane's folders in two lists: m_items, with the current folder in front, and m_backstack,
 * with the folders left by going back. back() and forward() move one folder between them and
 * return the one to show; loading it is up to the caller. With items C, B, A, back() returns B and
 * puts C on the backstack.
 */
#include "Tovra/Panes/PaneHistory.h"

#include "TovraApi/FileModel/FileSystem.h"
#include "TovraApi/FileModel/LocalFileSystem.h"

#include <algorithm>

namespace tovra {

namespace {

std::vector<File> localFolders(const std::vector<Path>& paths) {
    std::vector<File> files;
    files.reserve(paths.size());
    const auto& fileSystem = localFileSystem();
    for (const Path& path : paths)
        files.push_back(fileSystem->get(path));
    return files;
}

} // namespace

PaneHistoryImpl::PaneHistoryImpl(const std::vector<Path>& recentLocations)
    : PaneHistoryImpl(localFolders(recentLocations)) {}

PaneHistoryImpl::PaneHistoryImpl(std::vector<File> items) {
    for (File& file : items) {
        if (m_items.size() == maxItems)
            break;
        if (std::find(m_items.begin(), m_items.end(), file) == m_items.end())
            m_items.push_back(std::move(file));
    }
}

void PaneHistoryImpl::visit(const File& folder, bool clearForward) {
    if (!folder.fileSystem()->isLocal())
        return;
    // After back() the returned folder is already in front, so a visit reported for it stops here
    // and the backstack survives, even with clearForward set.
    if (!m_items.empty() && m_items.front() == folder)
        return;
    if (clearForward)
        m_backstack.clear();
    m_items.erase(std::remove(m_items.begin(), m_items.end(), folder), m_items.end());
    // Trimming to 19 makes room for the new folder, so the list ends with at most 20.
    while (m_items.size() > maxItems - 1)
        m_items.pop_back();
    m_items.push_front(folder);
}

std::optional<File> PaneHistoryImpl::back() {
    if (m_items.size() < 2)
        return std::nullopt;
    m_backstack.push_front(std::move(m_items.front()));
    m_items.pop_front();
    return m_items.front();
}

std::optional<File> PaneHistoryImpl::forward() {
    if (m_backstack.empty())
        return std::nullopt;
    const File next = std::move(m_backstack.front());
    m_backstack.pop_front();
    visit(next, false);
    return m_items.front();
}

void PaneHistoryImpl::clear() {
    m_backstack.clear();
    if (!m_items.empty())
        m_items.erase(m_items.begin() + 1, m_items.end());
}

} // namespace tovra
