#pragma once

#include "Tovra/Actions/FileActionEnvironment.h"
#include "TovraApi/FileModel/File.h"
#include "TovraApi/UI/Action.h"

#include <memory>
#include <vector>

namespace tovra {

class WeakActionContext;

// Resolves every link of a file off the main thread and shows the file it stands for; an unresolvable
// one is reported as "Can't find original file for "name"".
class AbstractNavigateToOriginalFileAction : public Action {
public:
    explicit AbstractNavigateToOriginalFileAction(FileActionEnvironment environment);

    ActionParameters parameters() const override;
    // "src", or a current row; whether it is a link is not looked at.
    bool isApplicable(const ActionContext& context) const override;
    void apply(const ActionContext& context) const override;
    void setup(QAction&, const ActionContext&) const override {}

    void navigate(const File& file, const ActionContext& context) const;

    // Shows the canonical file; main thread.
    virtual void showOriginal(const File& original, const WeakActionContext& context) const = 0;

protected:
    // A copy that outlives this instance across the background hop.
    virtual std::shared_ptr<const AbstractNavigateToOriginalFileAction> copy() const = 0;

    FileActionEnvironment m_environment;
};

// "core.navigate.original": the active pane shows the original (a file: its folder, the file under the
// cursor).
class NavigateToOriginalFileAction final : public AbstractNavigateToOriginalFileAction {
public:
    using AbstractNavigateToOriginalFileAction::AbstractNavigateToOriginalFileAction;
    static const std::shared_ptr<NavigateToOriginalFileAction>& shared();

    std::string id() const override { return "core.navigate.original"; }
    std::optional<std::string> deprecatedId() const override { return "core.navigate.to.original"; }
    std::string name() const override { return "Navigate to Original File"; }
    void showOriginal(const File& original, const WeakActionContext& context) const override;

protected:
    std::shared_ptr<const AbstractNavigateToOriginalFileAction> copy() const override {
        return std::make_shared<NavigateToOriginalFileAction>(*this);
    }
};

// "core.navigate.original.tab": a new tab shows the original; a full side says "Tab limit exceeded.".
class NavigateToOriginalFileInNewTabAction final : public AbstractNavigateToOriginalFileAction {
public:
    using AbstractNavigateToOriginalFileAction::AbstractNavigateToOriginalFileAction;
    static const std::shared_ptr<NavigateToOriginalFileInNewTabAction>& shared();

    std::string id() const override { return "core.navigate.original.tab"; }
    std::optional<std::string> deprecatedId() const override { return "core.navigate.to.original.new.tab"; }
    std::string name() const override { return "Navigate to Original File in New Tab"; }
    void showOriginal(const File& original, const WeakActionContext& context) const override;

protected:
    std::shared_ptr<const AbstractNavigateToOriginalFileAction> copy() const override {
        return std::make_shared<NavigateToOriginalFileInNewTabAction>(*this);
    }
};

} // namespace tovra
