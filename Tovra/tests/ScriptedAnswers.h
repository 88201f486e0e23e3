#pragma once

#include "Tovra/TaskErrors/TaskErrorPresenter.h"

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tovra::test {

// Answers the task errors' questions by script, in place of the dialogs, and notes what was asked: an
// alert's message, or "folder exists: <name>" and "file exists: <name>". Installed for its lifetime.
class ScriptedAnswers final : public TaskErrorAlertPresenter, public ConflictPresenter {
public:
    // Taken in order; with none left, Abort.
    std::deque<TaskErrorAlertAnswer> alerts;
    std::deque<ConflictAnswer<FolderExistsResolution>> folders;
    std::deque<ConflictAnswer<FileExistsResolution>> files;
    std::vector<std::string> asked;
    std::vector<TaskErrorAlert> shown;
    // Runs before each answer (to mend a cause before a retry, for instance).
    std::function<void()> beforeAnswer;

    static std::shared_ptr<ScriptedAnswers> install() {
        auto answers = std::make_shared<ScriptedAnswers>();
        setTaskErrorAlertPresenter(answers);
        setConflictPresenter(answers);
        return answers;
    }
    static void uninstall() {
        setTaskErrorAlertPresenter(nullptr);
        setConflictPresenter(nullptr);
    }

    TaskErrorAlertAnswer present(const TaskErrorAlert& alert) override {
        asked.push_back(alert.message);
        shown.push_back(alert);
        if (beforeAnswer)
            beforeAnswer();
        return take(alerts);
    }
    ConflictAnswer<FolderExistsResolution> folderExists(const FileInfo& source, const FileInfo&) override {
        asked.push_back("folder exists: " + source.path().name());
        if (beforeAnswer)
            beforeAnswer();
        return take(folders);
    }
    ConflictAnswer<FileExistsResolution> fileExists(const FileInfo& source, const FileInfo&) override {
        asked.push_back("file exists: " + source.path().name());
        if (beforeAnswer)
            beforeAnswer();
        return take(files);
    }

    static TaskErrorAlertAnswer skip(bool all = false) { return {TaskErrorChoice::skip, all}; }
    static TaskErrorAlertAnswer retry() { return {TaskErrorChoice::retry, false}; }
    static TaskErrorAlertAnswer abort() { return {TaskErrorChoice::abort, false}; }

private:
    template <class T> static T take(std::deque<T>& queue) {
        if (queue.empty())
            return {};
        auto value = queue.front();
        queue.pop_front();
        return value;
    }
};

} // namespace tovra::test
