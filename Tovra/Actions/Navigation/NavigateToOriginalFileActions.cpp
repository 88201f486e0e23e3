/*
 * Finds the file behind a link without blocking the main thread. apply() picks the file,
 * navigate() canonicalizes it on the global pool and returns to the main queue, and there either
 * an alert reports the failure or the subclass's showOriginal() shows the result. The context
 * crosses both hops as weak references, so each showOriginal() has to lock the pane again and do
 * nothing if it has closed meanwhile. The two subclasses differ in where the original appears: in
 * the same pane or in a new tab.
 */
#include "Tovra/Actions/Navigation/NavigateToOriginalFileActions.h"

#include "Platform/Dispatch/GlobalQueue.h"
#include "Platform/Dispatch/MainQueue.h"
#include "Tovra/Panes/ActiveModel.h"
#include "TovraApi/UI/ActionContext.h"
#include "TovraApi/UI/Alerts.h"
#include "TovraApi/UI/MutableListModel.h"
#include "TovraApi/UI/PaneContext.h"
#include "TovraApi/UI/PaneView.h"
#include "TovraApi/UI/StatusText.h"
#include "TovraApi/UI/TabManager.h"
#include "TovraApi/UI/WeakActionContext.h"
#include "TovraApi/UI/WindowContext.h"

#include <exception>

namespace tovra {

AbstractNavigateToOriginalFileAction::AbstractNavigateToOriginalFileAction(FileActionEnvironment environment)
    : m_environment(std::move(environment)) {}

ActionParameters AbstractNavigateToOriginalFileAction::parameters() const {
    return {{"src", KeyDoc("Symbolic link", KeyDoc::TypeConstraints::string)}};
}

bool AbstractNavigateToOriginalFileAction::isApplicable(const ActionContext& context) const {
    if (context.args.hasSource())
        return true;
    const auto model = activeModel(context);
    return model && model->hasCurrent();
}

// The source argument goes first and the current row is the fallback; without either, nothing
// happens.
void AbstractNavigateToOriginalFileAction::apply(const ActionContext& context) const {
    std::optional<File> file = context.args.getSource();
    if (!file) {
        const auto model = activeModel(context);
        file = model ? model->currentFile() : std::nullopt;
    }
    if (file)
        navigate(*file, context);
}

void AbstractNavigateToOriginalFileAction::navigate(const File& file, const ActionContext& context) const {
    platform::ThreadPool::global().async([self = copy(), file, weak = context.toWeak()] {
        std::optional<File> original;
        std::exception_ptr failure;
        // An exception must not escape the pool's task, so one of any type is kept as a pointer
        // and handed to the main queue, where the alert can be shown.
        try {
            original = file.canonicalize();
        } catch (...) {
            failure = std::current_exception();
        }
        platform::MainQueue::shared().async([self, file, weak, original, failure] {
            // Returning here matters: when canonicalize() threw, original is still empty and must
            // not be dereferenced below.
            if (failure) {
                const auto alert =
                    Alerts::makeError(failure, QStringLiteral("Can't find original file for \"%1\"")
                                                   .arg(QString::fromStdString(file.path().name())));
                self->m_environment.runAlert(*alert);
                return;
            }
            self->showOriginal(*original, weak);
        });
    });
}

const std::shared_ptr<NavigateToOriginalFileAction>& NavigateToOriginalFileAction::shared() {
    static const auto action =
        std::make_shared<NavigateToOriginalFileAction>(FileActionEnvironment::standard());
    return action;
}

// Loads into the pane that was active when the action ran, even if another one is active by now. A
// closed pane gives a null model and nothing is loaded.
void NavigateToOriginalFileAction::showOriginal(const File& original,
                                                const WeakActionContext& context) const {
    const auto pane = context.activePane.lock();
    if (const auto model = pane ? pane->model() : nullptr)
        model->load(original);
}

const std::shared_ptr<NavigateToOriginalFileInNewTabAction>& NavigateToOriginalFileInNewTabAction::shared() {
    static const auto action =
        std::make_shared<NavigateToOriginalFileInNewTabAction>(FileActionEnvironment::standard());
    return action;
}

void NavigateToOriginalFileInNewTabAction::showOriginal(const File& original,
                                                        const WeakActionContext& context) const {
    const auto pane = context.activePane.lock();
    const auto window = context.window.lock();
    const auto tabs = window ? window->tabs() : nullptr;
    // The order of the tests counts: open() runs only once the pane and the tabs are known to
    // exist. A missing one ends quietly, as does a successful open(), so the message below appears
    // only when open() itself refused.
    if (!pane || !tabs || tabs->open(original, std::nullopt, pane))
        return;
    if (const auto view = pane->view())
        view->addStatusText(std::make_shared<StatusText>(id() + ".message", "Tab limit exceeded.",
                                                         StatusText::Position::beginning));
}

} // namespace tovra
