#pragma once

#include "Tovra/TaskErrors/ConflictResolutions.h"
#include "TovraApi/FileModel/FileInfo.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tovra {

// The buttons a task-error alert can offer.
enum class TaskErrorChoice { abort, retry, skip, deletePermanently };

struct TaskErrorButton {
    TaskErrorChoice choice;
    std::string title;
    // The letter that presses the button; empty for the first button, which Escape presses.
    std::string key;

    bool operator==(const TaskErrorButton&) const = default;
};

// What a task-error alert shows, in warning style. Escape answers Abort, Return the default button.
struct TaskErrorAlert {
    enum class Icon { caution, fullTrash };

    std::string message;
    std::string informativeText;
    Icon icon = Icon::caution;
    // In order; the first is always Abort.
    std::vector<TaskErrorButton> buttons;
    // Shows the "Apply to all" checkbox.
    bool showApplyToAll = false;
};

struct TaskErrorAlertAnswer {
    TaskErrorChoice choice = TaskErrorChoice::abort;
    // False when the checkbox was not shown.
    bool applyToAll = false;
};

// The answer of a conflict dialog: nothing for Abort.
template <class Resolution> struct ConflictAnswer {
    std::optional<Resolution> resolution;
    bool applyToAll = false;
};

// Shows the alert of a task error modally and gives the user's answer. Called on the main thread.
class TaskErrorAlertPresenter {
public:
    virtual ~TaskErrorAlertPresenter() = default;
    virtual TaskErrorAlertAnswer present(const TaskErrorAlert& alert) = 0;
};

// Shows the conflict dialog of a copy whose target exists, modally. Called on the main thread with
// copies of the folder or file being copied and of the existing item.
class ConflictPresenter {
public:
    virtual ~ConflictPresenter() = default;
    virtual ConflictAnswer<FolderExistsResolution> folderExists(const FileInfo& source,
                                                                const FileInfo& target) = 0;
    virtual ConflictAnswer<FileExistsResolution> fileExists(const FileInfo& source,
                                                            const FileInfo& target) = 0;
};

// The presenters through which task errors ask the user; the application sets them at start-up, on
// the main thread. Without one, every question is answered with Abort.
void setTaskErrorAlertPresenter(std::shared_ptr<TaskErrorAlertPresenter> presenter);
void setConflictPresenter(std::shared_ptr<ConflictPresenter> presenter);
TaskErrorAlertAnswer presentTaskErrorAlert(const TaskErrorAlert& alert);
ConflictAnswer<FolderExistsResolution> presentFolderExists(const FileInfo& source, const FileInfo& target);
ConflictAnswer<FileExistsResolution> presentFileExists(const FileInfo& source, const FileInfo& target);

} // namespace tovra
