/*
 * Builds launchable actions from configuration values and runs them. Parsing only stores the
 * texts; placeholders are filled in by run, from the panes as they are at that moment. ExecGadget
 * starts its program on the calling thread, while ApplicationGadget expands its arguments there
 * and leaves reading the application and starting it to the global queue. Both go through two
 * replaceable functions: the starter returns an error text, empty for success, and a non-empty one
 * is handed to the presenter.
 */
#include "Tovra/Actions/Gadgets/Gadget.h"

#include "Platform/Dispatch/GlobalQueue.h"
#include "Platform/Dispatch/MainQueue.h"
#include "Platform/Process/Spawn.h"
#include "Platform/Text/Ascii.h"
#include "Tovra/Actions/Terminal/OpenTerminalHereAction.h"
#include "Tovra/Config/ConfigurationManager.h"
#include "TovraApi/Errors/TovraError.h"
#include "TovraApi/FileModel/FileSystem.h"
#include "TovraApi/FileModel/HomeFolder.h"
#include "TovraApi/UI/ActionContext.h"
#include "TovraApi/UI/Images.h"
#include "TovraApi/UI/MutableListModel.h"
#include "TovraApi/UI/PaneContext.h"

#include <algorithm>

namespace tovra {

namespace {

std::shared_ptr<MutableListModel> gadgetModel(const std::shared_ptr<PaneContext>& pane) {
    return pane ? pane->model() : nullptr;
}

// Gives empty text both for a missing file and for one on a non-local file system, whose path a
// started program could not open as a local one. Callers therefore need no separate case for
// either.
std::string gadgetLocalPath(const std::optional<File>& file) {
    return file && file->fileSystem()->isLocal() ? file->path().rawValue() : std::string();
}

std::string gadgetFolderPath(const std::shared_ptr<PaneContext>& pane) {
    const auto model = gadgetModel(pane);
    return model ? gadgetLocalPath(model->folder()) : std::string();
}

void replaceEveryOccurrence(std::string& text, const std::string& token, const std::string& value) {
    // The search resumes behind the inserted value, so a value that contains its own token is not
    // expanded again. The token must not be empty: it would match at every position and the loop
    // would not end.
    for (auto at = text.find(token); at != std::string::npos; at = text.find(token, at + value.size()))
        text.replace(at, token.size(), value);
}

std::vector<std::string> gadgetSelection(const std::shared_ptr<PaneContext>& pane, bool paths) {
    std::vector<std::string> result;
    const auto model = gadgetModel(pane);
    if (!model)
        return result;
    // Names are taken from every active file but paths only from local ones, so the two lists can
    // differ in length for the same selection.
    for (const auto& file : model->activeFiles()) {
        if (!paths)
            result.push_back(file.path().name());
        else if (file.fileSystem()->isLocal())
            result.push_back(file.path().rawValue());
    }
    return result;
}

// An absent key or a value that is not an array gives an empty list. Elements that are not strings
// are dropped and the others keep their order: ["-a", 5, "b"] gives "-a" and "b".
std::vector<std::string> gadgetStringList(const nodra::NodraObject& object, std::string_view key) {
    std::vector<std::string> result;
    const auto value = object.value(key);
    if (const auto array = value ? value->asArray() : nullptr)
        for (const auto& element : *array)
            if (auto text = element ? element->asString() : std::nullopt)
                result.push_back(std::move(*text));
    return result;
}

std::optional<std::string> gadgetString(const nodra::NodraObject& object, std::string_view key) {
    const auto value = object.value(key);
    return value ? value->asString() : std::nullopt;
}

} // namespace

std::optional<QIcon> Gadget::touchBarIcon() const {
    return Images::touchBarIcon("core.gadget.run");
}

std::string expandGadgetText(const std::string& text, const ActionContext& context) {
    const auto model = gadgetModel(context.activePane);
    const auto current = model ? model->currentFile() : std::nullopt;
    const std::string active = gadgetFolderPath(context.activePane);
    const std::string inactive = gadgetFolderPath(context.inactivePane);
    std::string result = text;
    replaceEveryOccurrence(result, "${user.home}", Internal::currentHomeFolder());
    replaceEveryOccurrence(result, "${current.file.name}", current ? current->path().name() : std::string());
    replaceEveryOccurrence(result, "${current.file.path}", gadgetLocalPath(current));
    replaceEveryOccurrence(result, "${active.folder.path}", active);
    replaceEveryOccurrence(result, "${active.dir.path}", active);
    replaceEveryOccurrence(result, "${inactive.folder.path}", inactive);
    replaceEveryOccurrence(result, "${inactive.dir.path}", inactive);
    return result;
}

std::vector<std::string> Gadget::expandArgument(const std::string& arg, const ActionContext& context) {
    // Only an argument equal to the whole placeholder becomes a list. Two active local files give
    // two separate arguments, so spaces in their names need no quoting; with no active files the
    // argument disappears instead of becoming an empty one.
    if (arg == "${active.selection.paths}")
        return gadgetSelection(context.activePane, true);
    if (arg == "${active.selection.names}")
        return gadgetSelection(context.activePane, false);
    if (arg == "${inactive.selection.paths}")
        return gadgetSelection(context.inactivePane, true);
    if (arg == "${inactive.selection.names}")
        return gadgetSelection(context.inactivePane, false);
    // A list placeholder inside a longer text is not among the tokens replaced here, so
    // "--in=${active.selection.paths}" is passed on unchanged.
    return {expandGadgetText(arg, context)};
}

std::string Gadget::startDetached(const std::vector<std::string>& argv,
                                  const std::optional<std::string>& workingDirectory) {
    // The first entry is the program itself. It can be empty although one was configured, when its
    // text is a placeholder that has no source at the moment.
    if (argv.empty() || argv.front().empty())
        return "No program to run";
    if (const int error = platform::spawnDetached({argv, workingDirectory, std::nullopt}))
        return platform::spawnErrorText(error);
    return {};
}

void Gadget::showFailure(const std::string& message, const std::string& error) {
    // The alert takes an exception pointer, so the error text is wrapped in an exception object
    // that is passed along and not thrown from here.
    ConfigurationManager::showErrorAlert(std::make_exception_ptr(TovraError("gadgets", 1, error)),
                                         QString::fromStdString(message));
}

void Gadget::start(const std::vector<std::string>& argv,
                   const std::optional<std::string>& workingDirectory) const {
    // The starter is called without a check and must hold a callable. The presenter may be empty,
    // in which case a failure is not shown.
    const std::string error = m_starter(argv, workingDirectory);
    if (!error.empty() && m_presenter)
        m_presenter("Can't run gadget " + m_name, error);
}

void ExecGadget::run(const ActionContext& context) const {
    // The program is expanded as a single text and always fills exactly one entry; each argument
    // after it may add none, one or several.
    std::vector<std::string> argv{expandGadgetText(m_executableFile, context)};
    for (const auto& arg : m_args)
        for (auto& expanded : expandArgument(arg, context))
            argv.push_back(std::move(expanded));
    std::optional<std::string> folder;
    // A configured directory wins. Otherwise the active pane's folder is used, and if that is
    // missing or not local, folder stays unset and the starter is given no directory.
    if (m_workingDirectory)
        folder = expandGadgetText(*m_workingDirectory, context);
    else if (auto active = gadgetFolderPath(context.activePane); !active.empty())
        folder = std::move(active);
    start(argv, folder);
}

void ApplicationGadget::run(const ActionContext& context) const {
    // Expanded before the work is queued, because the panes' selection may have changed by the
    // time it runs. The arguments go in ahead of the files, which puts the files last on the
    // command line.
    std::vector<std::string> extra;
    for (const auto& list : {&m_args, &m_files})
        for (const auto& arg : *list)
            for (auto& expanded : expandArgument(arg, context))
                extra.push_back(std::move(expanded));
    // Reading a desktop entry waits on the disk: off the main thread, with the failure shown back on it.
    platform::ThreadPool::global().async([application = m_application, extra = std::move(extra),
                                          starter = starter(), presenter = presenter(), title = name()] {
        // Works on copies of the gadget's members and not on the gadget, which may be gone by now.
        // The starter runs on this queue too, so a replacement must not rely on the main thread.
        auto argv = OpenTerminalHereAction::commandLine(application);
        // Holds as the result only if no command line is found; otherwise the starter's answer
        // overwrites it, and empty text then means success.
        std::string error = "Can't read the application " + application;
        if (argv) {
            argv->insert(argv->end(), extra.begin(), extra.end());
            error = starter(*argv, std::nullopt);
        }
        if (!error.empty() && presenter)
            platform::MainQueue::shared().async(
                [presenter, title, error] { presenter("Can't run gadget " + title, error); });
    });
}

std::shared_ptr<Gadget> parseGadget(const nodra::ValuePtr& value,
                                    const GadgetApplicationFinder& findApplication) {
    const auto object = value ? value->asObject() : nullptr;
    if (!object)
        return nullptr;
    const auto id = gadgetString(*object, "id");
    const auto name = gadgetString(*object, "name");
    auto type = gadgetString(*object, "type");
    if (!id || !name || !type)
        return nullptr;
    *type = platform::text::asciiLowered(*type);
    // The type was lowered above, so "Executable" and "executable" choose the same branch.
    if (*type == "executable") {
        const auto executable = gadgetString(*object, "executable");
        if (!executable)
            return nullptr;
        return std::make_shared<ExecGadget>(*id, *name, *executable, gadgetStringList(*object, "args"),
                                            gadgetString(*object, "workingDirectory"));
    }
    if (*type == "application") {
        const auto application = gadgetString(*object, "application");
        // A missing application text or an empty finder counts as not found, so such a gadget is
        // dropped while parsing and does not fail later when run.
        const auto found = application && findApplication ? findApplication(*application) : std::nullopt;
        if (!found)
            return nullptr;
        return std::make_shared<ApplicationGadget>(*id, *name, *found, gadgetStringList(*object, "args"),
                                                   gadgetStringList(*object, "files"));
    }
    return nullptr;
}

std::vector<std::shared_ptr<Gadget>> parseGadgets(const nodra::ValuePtr& value,
                                                  const GadgetApplicationFinder& findApplication) {
    std::vector<std::shared_ptr<Gadget>> result;
    // An unusable element is skipped without ending the loop: three elements with a malformed
    // second one give two gadgets. Repeated identifiers are not filtered out.
    if (const auto array = value ? value->asArray() : nullptr)
        for (const auto& element : *array)
            if (auto gadget = parseGadget(element, findApplication))
                result.push_back(std::move(gadget));
    return result;
}

} // namespace tovra
