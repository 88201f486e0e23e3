#pragma once

#include "Platform/Text/VisibleName.h"
#include "Tovra/TaskErrors/ConflictResolutions.h"
#include "Tovra/TaskErrors/TaskErrorPresenter.h"
#include "TovraApi/FileModel/FileInfo.h"
#include "TovraApi/FileModel/Path.h"
#include "TovraApi/Tasks/AsyncTask.h"
#include "TovraApi/Tasks/AsyncTaskError.h"
#include "TovraApi/Tasks/AsyncTaskResult.h"

#include <any>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <utility>

// The errors a task step returns when only the user can settle what comes next. Each asks through the
// presenters of TaskErrorPresenter.h when the queue calls fix() on the main thread, and gives the
// task's next result: abort(onAbort()) for Abort, pause(state) from the matching handler otherwise. The
// handlers run on the main thread, before fix() returns. "Apply to all" is only handed to the handlers;
// what it means is the creating task's choice.
//
// result() gives the next result for an answer without asking anybody, for tasks driven by hand.

namespace tovra {

// The text of an alert about error (null for none) and message: the message, a line break and the error's
// description with a final "." (added unless it ends with one); either part alone; empty for neither. The
// names in either part are shown visibly (platform::text::visibleName): neither is broken over lines.
std::string errorText(const std::exception_ptr& error, const std::optional<std::string>& message);
// The informative text of a task-error alert: the description, the error's description with a final
// "." (on a line of its own after a description), then a blank line and "Full path: " with the path (a
// file's location text, which inside an archive starts with the archive's own path); each part only when
// given.
std::string informativeTextWithFullPath(const std::exception_ptr& error,
                                        const std::optional<std::string>& description,
                                        const std::optional<std::string>& path);
// A warning alert with the caution icon and that informative text; message and buttons are the caller's.
TaskErrorAlert makeAlertWithFullPath(const std::exception_ptr& error,
                                     const std::optional<std::string>& description,
                                     const std::optional<std::string>& path);

namespace taskErrors {

TaskErrorButton abortButton();
TaskErrorButton retryButton();
TaskErrorButton skipButton();
TaskErrorButton deletePermanentlyButton();

template <class Task, class OnAbort> AsyncTaskResult<Task> abortWith(const OnAbort& onAbort) {
    if (!onAbort)
        return AsyncTaskResult<Task>::abort();
    return AsyncTaskResult<Task>::abort(onAbort());
}

} // namespace taskErrors

// A failed operation and what the user may do about it: Abort always, Retry where onRetry is given and
// Skip where onSkip is given, in that order. "Apply to all" is offered with Skip only.
template <AsyncTask Task> class ChoiceTaskError : public AsyncTaskError {
public:
    using State = typename Task::State;
    // May give no state: the task then ends without finish().
    using OnAbort = std::function<std::optional<State>()>;
    using OnRetry = std::function<State()>;
    using OnSkip = std::function<State(bool applyToAll)>;

    struct Choices {
        OnAbort onAbort = {};
        OnRetry onRetry = {};
        OnSkip onSkip = {};
        bool showApplyToAll = false;
    };

    ChoiceTaskError(std::string message, std::optional<std::string> description,
                    std::optional<std::string> path, std::exception_ptr error, Choices choices)
        : message(std::move(message)), description(std::move(description)), path(std::move(path)),
          error(std::move(error)), showApplyToAll(choices.showApplyToAll && choices.onSkip),
          onAbort(std::move(choices.onAbort)), onRetry(std::move(choices.onRetry)),
          onSkip(std::move(choices.onSkip)) {}

    std::string message;
    std::optional<std::string> description;
    std::optional<std::string> path;
    // Shown as text only; may be empty.
    std::exception_ptr error;
    bool showApplyToAll;
    OnAbort onAbort;
    OnRetry onRetry;
    OnSkip onSkip;

    TaskErrorAlert alert() const {
        auto alert = makeAlertWithFullPath(error, description, path);
        alert.message = message;
        alert.buttons = {taskErrors::abortButton()};
        if (onRetry)
            alert.buttons.push_back(taskErrors::retryButton());
        if (onSkip)
            alert.buttons.push_back(taskErrors::skipButton());
        alert.showApplyToAll = showApplyToAll;
        return alert;
    }

    // A choice the alert does not offer counts as Abort. applyToAll reaches the handler only where the
    // checkbox is shown; Retry and Abort ignore it.
    AsyncTaskResult<Task> result(TaskErrorChoice choice, bool applyToAll = false) const {
        if (choice == TaskErrorChoice::retry && onRetry)
            return AsyncTaskResult<Task>::pause(onRetry());
        if (choice == TaskErrorChoice::skip && onSkip)
            return AsyncTaskResult<Task>::pause(onSkip(showApplyToAll && applyToAll));
        return taskErrors::abortWith<Task>(onAbort);
    }

    std::any fix() override {
        const auto answer = presentTaskErrorAlert(alert());
        return result(answer.choice, answer.applyToAll);
    }
};

// A failed operation that may be retried.
template <AsyncTask Task> class AbortRetryTaskError final : public ChoiceTaskError<Task> {
public:
    using Base = ChoiceTaskError<Task>;
    AbortRetryTaskError(std::string message, std::optional<std::string> description,
                        std::optional<std::string> path, std::exception_ptr error,
                        typename Base::OnAbort onAbort, typename Base::OnRetry onRetry)
        : Base(std::move(message), std::move(description), std::move(path), std::move(error),
               {.onAbort = std::move(onAbort), .onRetry = std::move(onRetry)}) {}
};

// A failed operation on one item that may be retried or skipped.
template <AsyncTask Task> class AbortRetrySkipTaskError final : public ChoiceTaskError<Task> {
public:
    using Base = ChoiceTaskError<Task>;
    AbortRetrySkipTaskError(std::string message, std::optional<std::string> description,
                            std::optional<std::string> path, std::exception_ptr error, bool showApplyToAll,
                            typename Base::OnAbort onAbort, typename Base::OnRetry onRetry,
                            typename Base::OnSkip onSkip)
        : Base(std::move(message), std::move(description), std::move(path), std::move(error),
               {std::move(onAbort), std::move(onRetry), std::move(onSkip), showApplyToAll}) {}
};

// A failed operation on one item that may be skipped but not retried.
template <AsyncTask Task> class AbortSkipTaskError final : public ChoiceTaskError<Task> {
public:
    using Base = ChoiceTaskError<Task>;
    AbortSkipTaskError(std::string message, std::optional<std::string> description,
                       std::optional<std::string> path, std::exception_ptr error, bool showApplyToAll,
                       typename Base::OnAbort onAbort, typename Base::OnSkip onSkip)
        : Base(std::move(message), std::move(description), std::move(path), std::move(error),
               {.onAbort = std::move(onAbort),
                .onSkip = std::move(onSkip),
                .showApplyToAll = showApplyToAll}) {}
};

// A file on a volume without a trash: delete it permanently, skip it or stop.
template <AsyncTask Task> class TrashUnsupportedTaskError final : public AsyncTaskError {
public:
    using State = typename Task::State;
    using OnAbort = std::function<std::optional<State>()>;
    using OnDelete = std::function<State(bool applyToAll)>;
    using OnSkip = std::function<State(bool applyToAll)>;

    TrashUnsupportedTaskError(std::string fileName, bool showApplyToAll, OnAbort onAbort, OnDelete onDelete,
                              OnSkip onSkip)
        : fileName(std::move(fileName)), showApplyToAll(showApplyToAll), onAbort(std::move(onAbort)),
          onDelete(std::move(onDelete)), onSkip(std::move(onSkip)) {}

    std::string fileName;
    bool showApplyToAll;
    OnAbort onAbort;
    OnDelete onDelete;
    OnSkip onSkip;

    TaskErrorAlert alert() const {
        TaskErrorAlert alert;
        const std::string shown = platform::text::visibleName(fileName);
        alert.message = "Can't move \"" + shown + "\" to the Trash";
        alert.informativeText =
            "Trash is not supported on this volume.\nYou can delete \"" + shown + "\" permanently instead.";
        alert.icon = TaskErrorAlert::Icon::fullTrash;
        alert.buttons = {taskErrors::abortButton(), taskErrors::deletePermanentlyButton(),
                         taskErrors::skipButton()};
        alert.showApplyToAll = showApplyToAll;
        return alert;
    }

    AsyncTaskResult<Task> result(TaskErrorChoice choice, bool applyToAll) const {
        switch (choice) {
        case TaskErrorChoice::deletePermanently:
            return AsyncTaskResult<Task>::pause(onDelete(showApplyToAll && applyToAll));
        case TaskErrorChoice::skip:
            return AsyncTaskResult<Task>::pause(onSkip(showApplyToAll && applyToAll));
        default:
            return taskErrors::abortWith<Task>(onAbort);
        }
    }

    std::any fix() override {
        const auto answer = presentTaskErrorAlert(alert());
        return result(answer.choice, answer.applyToAll);
    }
};

// An item being copied whose target already exists: a folder (FolderExistsResolution) or a file
// (FileExistsResolution), asked through present.
template <AsyncTask Task, class Resolution,
          ConflictAnswer<Resolution> (*present)(const FileInfo& source, const FileInfo& target)>
class ExistsTaskError final : public AsyncTaskError {
public:
    using State = typename Task::State;
    using OnAbort = std::function<std::optional<State>()>;
    using OnRetry = std::function<State()>;
    using OnApply = std::function<State(Resolution resolution, bool applyToAll)>;

    ExistsTaskError(FileInfo source, FileInfo target, OnAbort onAbort, OnRetry onRetry, OnApply onApply)
        : source(std::move(source)), target(std::move(target)), onAbort(std::move(onAbort)),
          onRetry(std::move(onRetry)), onApply(std::move(onApply)) {}

    // The item being copied and the item that exists at the destination.
    FileInfo source;
    FileInfo target;
    OnAbort onAbort;
    OnRetry onRetry;
    OnApply onApply;

    // No resolution is Abort and ask is Retry; both ignore applyToAll.
    AsyncTaskResult<Task> result(const ConflictAnswer<Resolution>& answer) const {
        if (!answer.resolution)
            return taskErrors::abortWith<Task>(onAbort);
        if (*answer.resolution == Resolution::ask)
            return AsyncTaskResult<Task>::pause(onRetry());
        return AsyncTaskResult<Task>::pause(onApply(*answer.resolution, answer.applyToAll));
    }

    std::any fix() override { return result(present(source, target)); }
};

// A folder being copied whose target already exists.
template <AsyncTask Task>
using FolderExistsTaskError = ExistsTaskError<Task, FolderExistsResolution, presentFolderExists>;

// A file being copied whose target already exists.
template <AsyncTask Task>
using FileExistsTaskError = ExistsTaskError<Task, FileExistsResolution, presentFileExists>;

} // namespace tovra
