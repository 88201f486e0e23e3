/*
 * Builds the texts and buttons that the task errors share. The texts are layered: errorText()
 * joins message and error description, informativeTextWithFullPath() appends the path, and
 * makeAlertWithFullPath() puts the result into an alert that still needs its message and buttons.
 */
#include "Tovra/TaskErrors/TaskErrors.h"

#include "Platform/Text/VisibleName.h"
#include "TovraApi/Errors/TovraError.h"

namespace tovra {

std::string errorText(const std::exception_ptr& error, const std::optional<std::string>& message) {
    // Each part is one sentence about files: a line break or another control in it belongs to a name.
    const std::optional<std::string> shown =
        message ? std::optional(platform::text::visibleName(*message)) : std::nullopt;
    if (!error)
        return shown.value_or(std::string());
    // The message "Can't read a" with the description "Permission denied" gives "Can't read a", a
    // line break and "Permission denied."; emptiness is tested first because back() on an empty
    // string is undefined.
    std::string description = platform::text::visibleName(TovraError::from(error).description());
    if (description.empty() || description.back() != '.')
        description += '.';
    return shown ? *shown + "\n" + description : description;
}

std::string informativeTextWithFullPath(const std::exception_ptr& error,
                                        const std::optional<std::string>& description,
                                        const std::optional<std::string>& path) {
    std::string text = errorText(error, description);
    // With neither error nor description the text is empty, and the path line then goes first
    // without the blank line that would otherwise separate it.
    if (path)
        text = text.empty() ? "Full path: " + platform::text::visibleName(*path)
                            : text + "\n\nFull path: " + platform::text::visibleName(*path);
    return text;
}

TaskErrorAlert makeAlertWithFullPath(const std::exception_ptr& error,
                                     const std::optional<std::string>& description,
                                     const std::optional<std::string>& path) {
    TaskErrorAlert alert;
    alert.informativeText = informativeTextWithFullPath(error, description, path);
    alert.icon = TaskErrorAlert::Icon::caution;
    return alert;
}

namespace taskErrors {

// The first button has no letter of its own, so both alert() methods must keep this one in front.
TaskErrorButton abortButton() {
    return {TaskErrorChoice::abort, "Abort", ""};
}
TaskErrorButton retryButton() {
    return {TaskErrorChoice::retry, "Retry", "r"};
}
TaskErrorButton skipButton() {
    return {TaskErrorChoice::skip, "Skip", "s"};
}
TaskErrorButton deletePermanentlyButton() {
    return {TaskErrorChoice::deletePermanently, "Delete permanently", "d"};
}

} // namespace taskErrors

} // namespace tovra
