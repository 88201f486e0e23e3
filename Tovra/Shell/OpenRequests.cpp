/*
 * Decides how paths from outside become tabs or windows. readLaunchOptions reads words from disk
 * and parseLaunchOptions turns them into flags; windowStateForPaths builds a window state from the
 * paths, and openWindow takes state and flags and either opens a new window or changes the active
 * one. Nothing is kept between calls, and a successful read uses up the launch-options file.
 */
#include "Tovra/Shell/OpenRequests.h"

#include "Tovra/State/SavedPaneState.h"
#include "Tovra/State/StateContext.h"
#include "TovraApi/FileModel/File.h"
#include "TovraApi/FileModel/FilePointer.h"
#include "TovraApi/FileModel/ResolvedFilePointer.h"
#include "TovraApi/UI/MutableListModel.h"
#include "TovraApi/UI/PaneContext.h"
#include "TovraApi/UI/PaneManager.h"
#include "TovraApi/UI/TabManager.h"
#include "TovraApi/UI/WindowContext.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tovra {
namespace OpenRequests {

using WindowState = TovraState::WindowState;

// Words are compared whole, so "new-window " with a trailing blank is ignored like any unknown
// word. Both flags can be set together; openWindow checks newWindow first, and reuseCurrentTab
// then has no effect.
OpenWindowOptions parseLaunchOptions(const std::vector<std::string>& words) {
    OpenWindowOptions options;
    for (const auto& word : words) {
        if (word == "in-existing-tab" || word == "existing-tab")
            options.insert(OpenWindowOptions::reuseCurrentTab);
        else if (word == "new-window")
            options.insert(OpenWindowOptions::newWindow);
    }
    return options;
}

OpenWindowOptions readLaunchOptions(const std::string& cachesFolder) {
    const std::string path = cachesFolder + "/" + launchOptionsFileName;
    // Without waiting: a FIFO in the file's place is no launch-options file.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return {};
    struct stat status {};
    // The type is checked on the open descriptor, so the file checked is the file read, even if
    // the path is replaced in between.
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return {};
    }
    std::string text;
    char buffer[4096];
    bool failed = false;
    // A launch-options file is a few words; anything longer is not one.
    while (text.size() < 65536) {
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            failed = true;
        if (count <= 0)
            break;
        text.append(buffer, std::size_t(count));
    }
    ::close(fd);
    if (failed)
        return {};
    std::vector<std::string> words;
    std::size_t start = 0;
    // For the text "ab", newline, "c" (size 4), the first end is 2 and the next start 3, where
    // find returns npos and min makes the end 4; start then becomes 5 and the loop stops. Empty
    // lines are skipped because end equals start.
    while (start <= text.size()) {
        const auto end = std::min(text.find('\n', start), text.size());
        if (end > start)
            words.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    ::unlink(path.c_str());
    return parseLaunchOptions(words);
}

WindowState windowStateForPaths(const std::vector<std::string>& paths, const StateContext& context) {
    WindowState state;
    // A single path writes only the left side, the shape openWindow can turn into a tab; two paths
    // fill both sides and go through applyWindowState when a window is reused.
    for (std::size_t i = 0; i < paths.size() && i < 2; ++i) {
        const auto side = i == 0 ? TabPosition::left : TabPosition::right;
        auto pane = TovraState::PaneState::make("pane" + std::to_string(i), side, context);
        pane.ptr = std::make_shared<ResolvedFilePointer>(
            File(context.localFileSystem, Path::get(paths[i]), nullptr));
        state.panes[side].push_back(std::move(pane));
    }
    return state;
}

namespace {

const std::vector<TovraState::PaneState>& side(const WindowState& state, TabPosition position) {
    static const std::vector<TovraState::PaneState> none;
    const auto it = state.panes.find(position);
    return it == state.panes.end() ? none : it->second;
}

std::shared_ptr<FilePointer> pointer(const TovraState::PaneState& pane, const StateContext& context) {
    return std::const_pointer_cast<FilePointer>(pane.resolvedPointer(context));
}

} // namespace

void openWindow(WindowOpener& opener, const WindowState& state, OpenWindowOptions options,
                const StateContext& context) {
    // With newWindow the opener is not asked, so null covers both a forced new window and having
    // none open.
    const auto window = options.contains(OpenWindowOptions::newWindow) ? nullptr : opener.activeWindow();
    if (!window) {
        opener.openNewWindow(state);
        return;
    }
    const auto& left = side(state, TabPosition::left);
    const auto& right = side(state, TabPosition::right);
    const auto active = window->panes()->activePane();
    if (left.size() == 1 && right.empty() && active) {
        if (options.contains(OpenWindowOptions::reuseCurrentTab)) {
            if (const auto model = active->model())
                model->load(pointer(left.front(), context));
        } else {
            // The new tab goes to the active side, whatever side the request named.
            const auto tabs = window->tabs();
            const auto position = tabs->getPosition(*active);
            const auto count = tabs->getCount(position);
            // With 3 tabs the origin is the tab at index 2, the last one; if the side reports no
            // tabs, the active pane stands in.
            const auto origin = count > 0 ? tabs->getTab(position, count - 1) : active;
            tabs->open(pointer(left.front(), context), origin, std::nullopt, false, true, true);
        }
    } else {
        // Reached for anything but a lone left pane, such as two paths or a saved window with
        // several tabs, and also when the window has no active pane.
        opener.applyWindowState(state, *window, true, true);
    }
    opener.raise(*window);
}

} // namespace OpenRequests
} // namespace tovra
