#pragma once

#include "TovraApi/UI/Action.h"

#include <functional>
#include <memory>

namespace tovra {

class ChangeDisplayModeDialog;
class ChangeOrderingDialog;
class DisplayModeFactoryService;
class InputBox;
class TableColumnManager;

// What the list-view actions read of the application.
struct ListViewActionEnvironment {
    std::function<std::shared_ptr<const TableColumnManager>()> columns;
    std::function<std::shared_ptr<const DisplayModeFactoryService>()> displayModes;

    // The global context's services.
    static ListViewActionEnvironment standard();
};

// "core.ordering": orders the active list by the column "ordering" names (its id exactly), ascending
// unless "isAscending" says otherwise or the list is already ordered by it (then the direction flips),
// folders on top unless "showFoldersOnTop" is false. Without a column that can order: the ordering sheet.
class OrderingAction final : public Action {
public:
    explicit OrderingAction(ListViewActionEnvironment environment) : m_environment(std::move(environment)) {}
    static const std::shared_ptr<OrderingAction>& shared();

    std::string id() const override { return "core.ordering"; }
    std::string name() const override { return "Ordering"; }
    std::string menuName() const override { return "Ordering\u2026"; }
    ActionParameters parameters() const override;
    bool isApplicable(const ActionContext&) const override { return true; }
    void apply(const ActionContext& context) const override;
    void setup(QAction&, const ActionContext&) const override {}

    // True when the arguments named a column that can order, which was applied.
    bool applyOrderingArguments(const ActionContext& context) const;
    // The sheet apply() shows when the arguments give no ordering; begun on the context's window.
    std::shared_ptr<ChangeOrderingDialog> showDialog(const ActionContext& context) const;

private:
    ListViewActionEnvironment m_environment;
};

// "core.display.mode": the display mode "mode" names (an unknown id: the table; not a text: nothing), or
// without "mode" the display-mode sheet.
class DisplayModeAction final : public Action {
public:
    explicit DisplayModeAction(ListViewActionEnvironment environment)
        : m_environment(std::move(environment)) {}
    static const std::shared_ptr<DisplayModeAction>& shared();

    std::string id() const override { return "core.display.mode"; }
    std::string name() const override { return "Display Mode"; }
    std::string menuName() const override { return "Display Mode\u2026"; }
    ActionParameters parameters() const override;
    bool isApplicable(const ActionContext&) const override { return true; }
    void apply(const ActionContext& context) const override;
    void setup(QAction&, const ActionContext&) const override {}

    // The sheet apply() shows without "mode"; null when the active pane has no pane state.
    std::shared_ptr<ChangeDisplayModeDialog> showDialog(const ActionContext& context) const;

private:
    ListViewActionEnvironment m_environment;
};

// "core.display.columns": edits the active pane's columns as text (">size:80,modified:135").
class EditColumnsAction final : public Action {
public:
    explicit EditColumnsAction(ListViewActionEnvironment environment)
        : m_environment(std::move(environment)) {}
    static const std::shared_ptr<EditColumnsAction>& shared();

    std::string id() const override { return "core.display.columns"; }
    std::optional<std::string> deprecatedId() const override { return "core.edit.columns"; }
    std::string name() const override { return "Edit Columns"; }
    std::string shortName() const override { return "Columns"; }
    std::string menuName() const override { return "Edit Columns\u2026"; }
    bool isApplicable(const ActionContext&) const override { return true; }
    void apply(const ActionContext& context) const override { prompt(context); }
    void setup(QAction&, const ActionContext&) const override {}

    // The box apply() shows, begun on the context's window; null when the active pane has no pane state.
    std::shared_ptr<InputBox> prompt(const ActionContext& context) const;

private:
    ListViewActionEnvironment m_environment;
};

} // namespace tovra
