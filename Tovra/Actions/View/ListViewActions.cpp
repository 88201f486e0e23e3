/*
 * Changes how the active pane lists its files: their ordering, the display mode and the columns.
 * The ordering and display-mode actions try the action's arguments first and fall back to a sheet,
 * while columns are edited as text in an input box. Column and display-mode registries come from
 * the environment's functions, called when they are needed and not kept. The handlers given to the
 * sheets and the box hold the pane weakly and lock it on confirmation, so a pane that is gone by
 * then is skipped.
 */
#include "Tovra/Actions/View/ListViewActions.h"

#include "Tovra/Actions/View/ChangeDisplayModeDialog.h"
#include "Tovra/Actions/View/ChangeOrderingDialog.h"
#include "Tovra/ListView/DisplayModeFactoryService.h"
#include "Tovra/ListView/PaneState.h"
#include "Tovra/ListView/TableColumn.h"
#include "Tovra/ListView/TableColumnText.h"
#include "Tovra/Panes/ListDelegateHost.h"
#include "Tovra/Panes/PaneControllerImpl.h"
#include "Tovra/Panes/PaneViewController.h"
#include "Tovra/Popups/InputBox.h"
#include "TovraApi/Plugins/FrameworkGlobals.h"
#include "TovraApi/Plugins/GlobalContext.h"
#include "TovraApi/UI/ActionContext.h"
#include "TovraApi/UI/MutableListModel.h"
#include "TovraApi/UI/WeakActionContext.h"
#include "TovraApi/UI/WindowContext.h"

namespace tovra {

namespace {

// Looks the service up on each call, so one registered later replaces the default from then on.
// The fallback is built on first need and is one object per S, shared by later calls. The check
// for a set context has to come before globalContext() is used.
template <class S> std::shared_ptr<const S> serviceOrStandard() {
    if (Internal::isGlobalContextSet())
        if (auto service = globalContext()->findService<S>())
            return service;
    static const auto standard = std::make_shared<const S>();
    return standard;
}

QWidget* sheetParent(const ActionContext& context) {
    return context.window ? context.window->nativeWindow() : nullptr;
}

// Null both for a null pane and for a PaneContext of another class, so callers need just one
// check.
std::shared_ptr<PaneControllerImpl> paneOf(const std::shared_ptr<PaneContext>& pane) {
    return std::dynamic_pointer_cast<PaneControllerImpl>(pane);
}

std::shared_ptr<MutableListModel> modelOf(const std::shared_ptr<PaneContext>& pane) {
    return pane ? pane->model() : nullptr;
}

} // namespace

ListViewActionEnvironment ListViewActionEnvironment::standard() {
    // Functions are stored instead of the services themselves because the shared actions below are
    // built once and keep this environment for the rest of the run.
    return {[] { return serviceOrStandard<TableColumnManager>(); },
            [] { return serviceOrStandard<DisplayModeFactoryService>(); }};
}

const std::shared_ptr<OrderingAction>& OrderingAction::shared() {
    static const auto action = std::make_shared<OrderingAction>(ListViewActionEnvironment::standard());
    return action;
}

ActionParameters OrderingAction::parameters() const {
    static const ActionParameters parameters{
        {"ordering", KeyDoc("Ordering column", KeyDoc::TypeConstraints::string,
                            std::vector<std::string>{"name", "size", "extension", "added", "permissions"})},
        {"isAscending", KeyDoc("Ordering direction", KeyDoc::TypeConstraints::bool_)},
        {"showFoldersOnTop", KeyDoc("Show folders on top", KeyDoc::TypeConstraints::bool_)},
    };
    return parameters;
}

// Works out the complete ordering before touching the model. Each early false therefore leaves the
// list as it was, and apply() can go on to show the sheet.
bool OrderingAction::applyOrderingArguments(const ActionContext& context) const {
    const auto model = modelOf(context.activePane);
    if (!model || context.args.raw().empty())
        return false;
    const auto argument = context.args["ordering"];
    // An "ordering" that can't be read as text ends up like a missing one.
    const auto columnId = argument ? argument->as<std::string>() : std::nullopt;
    if (!columnId)
        return false;
    std::shared_ptr<const FileComparator> comparator;
    // The comparator stays null both for an id that no column has and for a column that has no
    // comparator.
    for (const auto& column : m_environment.columns()->columns()) {
        if (column->id() == *columnId) {
            comparator = column->comparator();
            break;
        }
    }
    if (!comparator)
        return false;
    const auto current = model->ordering();
    // Compared by id, so two comparator objects with the same id count as the same ordering.
    const bool sameColumn = current.comparator && current.comparator->id() == comparator->id();
    const auto ascending = context.args["isAscending"];
    const auto foldersOnTop = context.args["showFoldersOnTop"];
    // A list ordered by size descending turns ascending when "size" is asked for again, and
    // descending the time after; asking for "name" instead starts ascending. An "isAscending" that
    // is not a Boolean is ignored, so the same rule decides.
    const bool isAscending = ascending && ascending->is<bool>() ? *ascending->as<bool>()
                                                                : (sameColumn ? !current.isAscending : true);
    // The present ordering is not consulted here: a list with folders mixed among files gets them
    // back on top unless the argument is false.
    const bool showFoldersOnTop = foldersOnTop ? foldersOnTop->as<bool>().value_or(true) : true;
    model->setOrdering(ListOrdering(comparator, isAscending, showFoldersOnTop));
    return true;
}

std::shared_ptr<ChangeOrderingDialog> OrderingAction::showDialog(const ActionContext& context) const {
    const auto model = modelOf(context.activePane);
    if (!model)
        return nullptr;
    // The sheet outlives this call, so the handler keeps a weak pane and asks for its model again
    // on OK. For a pane that is gone, modelOf() gets null and nothing is ordered.
    auto dialog = ChangeOrderingDialog::make(
        model->ordering(),
        [pane = std::weak_ptr<PaneContext>(context.activePane)](const ListOrdering& ordering) {
            if (const auto target = modelOf(pane.lock()))
                target->setOrdering(ordering);
        });
    dialog->beginSheet(sheetParent(context));
    return dialog;
}

void OrderingAction::apply(const ActionContext& context) const {
    // The sheet is only for arguments that gave no ordering; when they were applied, nothing is
    // shown.
    if (!applyOrderingArguments(context))
        showDialog(context);
}

const std::shared_ptr<DisplayModeAction>& DisplayModeAction::shared() {
    static const auto action = std::make_shared<DisplayModeAction>(ListViewActionEnvironment::standard());
    return action;
}

ActionParameters DisplayModeAction::parameters() const {
    static const ActionParameters parameters{
        {"mode", KeyDoc("Display mode", KeyDoc::TypeConstraints::string,
                        std::vector<std::string>{"table", "1column", "2columns", "3columns"})},
    };
    return parameters;
}

void DisplayModeAction::apply(const ActionContext& context) const {
    const auto pane = paneOf(context.activePane);
    if (!pane)
        return;
    if (const auto mode = context.args["mode"]) {
        if (const auto id = mode->as<std::string>())
            pane->viewController()->setDisplayModeFactory(m_environment.displayModes()->factory(*id));
        // Returns for any "mode" that is present, even one that is not text, so a call with that
        // argument never opens the sheet.
        return;
    }
    showDialog(context);
}

std::shared_ptr<ChangeDisplayModeDialog> DisplayModeAction::showDialog(const ActionContext& context) const {
    const auto pane = paneOf(context.activePane);
    if (!pane)
        return nullptr;
    const auto& factory = pane->state().displayModeFactory();
    // A pane without a factory preselects "table". The handler copies the lookup function, not the
    // action or the service, so it doesn't depend on this action's lifetime and finds the factory
    // when the user confirms.
    auto dialog = ChangeDisplayModeDialog::make(
        factory ? factory->id() : "table",
        [displayModes = m_environment.displayModes,
         weak = std::weak_ptr<PaneControllerImpl>(pane)](const std::string& mode) {
            if (const auto target = weak.lock())
                target->viewController()->setDisplayModeFactory(displayModes()->factory(mode));
        });
    dialog->beginSheet(sheetParent(context));
    return dialog;
}

const std::shared_ptr<EditColumnsAction>& EditColumnsAction::shared() {
    static const auto action = std::make_shared<EditColumnsAction>(ListViewActionEnvironment::standard());
    return action;
}

std::shared_ptr<InputBox> EditColumnsAction::prompt(const ActionContext& context) const {
    const auto pane = paneOf(context.activePane);
    if (!pane)
        return nullptr;
    // The box starts with the present columns written out by formatTableColumns(), and OK reads
    // the edited text back with parseTableColumns(), so the two have to agree on the format.
    auto box = InputBox::make("Edit Columns", "Columns configuration", "OK", "Cancel",
                              QString::fromStdString(formatTableColumns(pane->state().columns())));
    box->okHandler = [columns = m_environment.columns,
                      weak = std::weak_ptr<PaneControllerImpl>(pane)](InputBox& box, const QString& text) {
        // Closed before the pane is looked up, so the box goes away even when there is no pane
        // left to change.
        box.close();
        const auto target = weak.lock();
        if (!target)
            return;
        // The state takes the new columns before the redraws below, which would otherwise show the
        // old ones.
        target->state().setColumns(parseTableColumns(text.toStdString(), *columns()));
        const auto& view = target->viewController();
        // Only a view controller that is a ListDelegateHost is asked for a new header; for others
        // the cast gives null and the remaining updates still run.
        if (auto* host = dynamic_cast<ListDelegateHost*>(view.get()))
            host->redrawTableHeader();
        view->updateQuickSelectIndicator();
        view->redrawList();
    };
    box->beginSheet(sheetParent(context));
    return box;
}

} // namespace tovra
