/*
 * Opens files or a folder in an external text editor. The file action splits its input into local
 * files and others, has the others copied and continues in the caching callback: there it
 * registers the clean-up of the copies, starts a watch for each real copy and hands over the paths
 * in the input's order. The folder action copies nothing and goes through the file action it was
 * given. Both end in the free openInTextEditor(), which looks up the editor and the workspace and
 * shows failures.
 */
#include "Tovra/Actions/Open/EditAction.h"

#include "Tovra/Actions/Open/CachedCopyWatch.h"
#include "Tovra/Config/ApplicationProvisionService.h"
#include "Tovra/Config/Workspace.h"
#include "Tovra/Panes/ActiveModel.h"
#include "TovraApi/FileModel/FileSystem.h"
#include "TovraApi/Plugins/FrameworkGlobals.h"
#include "TovraApi/Plugins/GlobalContext.h"
#include "TovraApi/UI/ActionContext.h"
#include "TovraApi/UI/Alerts.h"
#include "TovraApi/UI/MutableListModel.h"
#include "TovraApi/UI/PaneContext.h"

#include <stdexcept>

namespace tovra {

namespace {

void showEditFailure(const FileActionEnvironment& environment, const std::string& error,
                     const QString& message) {
    const auto alert = Alerts::makeError(std::make_exception_ptr(std::runtime_error(error)), message);
    environment.runAlert(*alert);
}

} // namespace

EditAction::Environment EditAction::Environment::standard() {
    // caching and notify keep their null defaults; apply() puts the replacements in when it runs.
    return {FileActionEnvironment::standard(),
            []() -> std::shared_ptr<Workspace> {
                return Internal::isGlobalContextSet() ? globalContext()->findService<Workspace>() : nullptr;
            },
            []() -> std::optional<std::string> {
                if (!Internal::isGlobalContextSet())
                    return std::nullopt;
                const auto service = globalContext()->findService<ApplicationProvisionService>();
                return service ? service->cachedTextEditor() : std::nullopt;
            }};
}

EditAction::EditAction(Environment environment) : m_environment(std::move(environment)) {}

const std::shared_ptr<EditAction>& EditAction::shared() {
    static const auto action = std::make_shared<EditAction>(Environment::standard());
    return action;
}

ActionParameters EditAction::parameters() const {
    return {{"src", KeyDoc("Source files", KeyDoc::TypeConstraints::array)}};
}

// A given "src" is enough here, whatever it holds; apply() does nothing when it yields no files.
bool EditAction::isApplicable(const ActionContext& context) const {
    if (context.args.hasSource())
        return true;
    const auto model = context.activePane ? context.activePane->model() : nullptr;
    return model && model->hasCurrent();
}

void EditAction::apply(const ActionContext& context) const {
    // A "src" that is not a list names nothing; the selection is not used instead.
    std::vector<File> files;
    if (context.args.hasSource())
        files = context.args.getSources().value_or(std::vector<File>());
    else if (const auto model = activeModel(context))
        files = model->activeFiles();
    if (files.empty())
        return;
    // Only files of other file systems are copied: a local file's copy would be edited and never written
    // back.
    std::vector<File> others;
    // A file without a file system counts as foreign, here and in the callback's loop. Both tests
    // have to agree, since the callback pairs copies with files by position.
    for (const auto& file : files)
        if (!file.fileSystem() || !file.fileSystem()->isLocal())
            others.push_back(file);
    const auto caching =
        m_environment.caching ? m_environment.caching : FileCaching::copying(m_environment.files);
    // The callback can run after apply() has returned, so it holds its own copy of the action
    // instead of this.
    auto self = std::make_shared<const EditAction>(m_environment);
    caching->cache(others, [self, files, others](FileCaching::Result cached) {
        const auto& environment = self->m_environment;
        if (cached.error) {
            const auto alert =
                Alerts::makeError(cached.error, QString::fromStdString("File caching failed for " +
                                                                       FileCaching::namedFiles(others)));
            environment.files.runAlert(*alert);
            return;
        }
        // Comes before the returns below, so the removal of the copies is arranged even when no
        // editor opens.
        cached.registerCleanup();
        CachedCopyWatch::Environment watching{environment.files, environment.notify};
        if (!watching.notify)
            watching.notify = CachedCopyWatch::Environment::standard().notify;
        std::vector<std::string> paths;
        auto copy = cached.files.begin();
        // Local files give their own path, others take the next copy. For local a, remote b, local
        // c and remote d the cache returns b and d, and the editor gets a, the copy of b, c and
        // the copy of d.
        for (const auto& file : files) {
            if (file.fileSystem() && file.fileSystem()->isLocal()) {
                paths.push_back(file.path().rawValue());
                continue;
            }
            // With fewer copies than expected, the editor is not started on a partial list.
            if (copy == cached.files.end())
                return;
            paths.push_back(copy->local.path().rawValue());
            // A pair with equal sides is the file itself, so there is nothing to write back.
            if (copy->local != copy->original)
                CachedCopyWatch::start(*copy, watching);
            ++copy;
        }
        // The qualifier is needed: inside the class the plain name finds the member of the same
        // name, which takes no copies.
        tovra::openInTextEditor(environment, paths, cached.files);
    });
}

void EditAction::openInTextEditor(const std::vector<std::string>& paths) const {
    tovra::openInTextEditor(m_environment, paths);
}

void openInTextEditor(const EditAction::Environment& environment, const std::vector<std::string>& paths,
                      const std::vector<CachedFile>& copies) {
    const auto editor = environment.textEditor ? environment.textEditor() : std::nullopt;
    // A missing lookup function, no answer and an empty name all end in the same alert.
    if (!editor || editor->empty()) {
        showEditFailure(environment.files,
                        "Set \"environment.textEditor\" in the configuration to an application",
                        QStringLiteral("Can't find a text editor"));
        return;
    }
    const auto workspace = environment.workspace ? environment.workspace() : nullptr;
    if (!workspace)
        return;
    // The callback captures by value because it can run after the caller's references are gone. An
    // empty error text means that the start succeeded.
    workspace->openWithApplication(*editor, paths,
                                   [files = environment.files, copies](const std::string& error) {
                                       if (!error.empty())
                                           showEditFailure(files, FileCaching::namedAsShown(error, copies),
                                                           QStringLiteral("Can't open file"));
                                   });
}

EditFolderAction::EditFolderAction(std::shared_ptr<const EditAction> edit) : m_edit(std::move(edit)) {}

const std::shared_ptr<EditFolderAction>& EditFolderAction::shared() {
    static const auto action = std::make_shared<EditFolderAction>(EditAction::shared());
    return action;
}

ActionParameters EditFolderAction::parameters() const {
    return {{"src", KeyDoc("Source folder", KeyDoc::TypeConstraints::string)}};
}

bool EditFolderAction::isApplicable(const ActionContext& context) const {
    if (context.args.hasSource())
        return true;
    const auto model = activeModel(context);
    const auto folder = model ? model->folder() : std::nullopt;
    return folder && folder->fileSystem() && folder->fileSystem()->isLocal();
}

// isApplicable() accepts any "src", so the check for a local folder is made here for both ways of
// getting one.
void EditFolderAction::apply(const ActionContext& context) const {
    std::optional<File> folder;
    if (context.args.hasSource()) {
        folder = context.args.getSource();
    } else if (const auto model = activeModel(context)) {
        folder = model->folder();
    }
    // A folder of another file system has no local path to hand over.
    if (folder && folder->fileSystem() && folder->fileSystem()->isLocal())
        m_edit->openInTextEditor({folder->path().rawValue()});
}

} // namespace tovra
