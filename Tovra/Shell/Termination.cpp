/*
 * Decides from plain values, without touching a window or reading a file, whether a quit needs the
 * user's answer and what a changed path should reload; showing the question and doing the reload
 * are left to the caller.
 */
#include "Tovra/Shell/Termination.h"

namespace tovra {

namespace Termination {

QString questionMessage() {
    return "Are you sure you want to quit Tovra?";
}

QString questionDescription(std::int64_t taskCount) {
    if (taskCount == 1)
        return "There is a task in a queue.\nIt will be aborted if you quit now.";
    return "There are " + QString::number(taskCount) +
           " tasks in a queue.\nAll tasks will be aborted if you quit now.";
}

bool shouldTerminate(std::int64_t taskCount,
                     const std::function<bool(const QString& message, const QString& description)>& ask) {
    if (taskCount < 1)
        return true;
    return ask(questionMessage(), questionDescription(taskCount));
}

} // namespace Termination

namespace ConfigurationFolderChange {

Effect of(const std::string& path, const std::string& configurationFile, const std::string& favoritesFile) {
    if (path == configurationFile)
        return Effect::reloadConfigurationAndTheme;
    // A path without a slash gives npos, and npos + 1 wraps to 0, so the whole path is the name.
    const auto name = path.substr(path.rfind('/') + 1);
    const auto dot = name.rfind('.');
    // Only the last extension counts: "a.theme" matches, "a.theme.bak" and a bare "theme" do not.
    if (dot != std::string::npos && name.substr(dot + 1) == "theme")
        return Effect::reloadConfigurationAndTheme;
    if (path == favoritesFile)
        return Effect::reloadFavorites;
    return Effect::none;
}

} // namespace ConfigurationFolderChange

} // namespace tovra
