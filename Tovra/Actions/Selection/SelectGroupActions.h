#pragma once

#include "Tovra/Config/QuickSelectConfiguration.h"
#include "Tovra/Panes/QueryMatcher.h"
#include "TovraApi/UI/Action.h"
#include "TovraApi/UI/QuickSelectState.h"

#include <QString>
#include <functional>
#include <memory>

namespace tovra {

class InputBox;
class WeakActionContext;

// Selects or deselects the rows of the active list whose names match a query read as quick select reads
// it: "query", else "pattern", when a text; otherwise a "Pattern" prompt, which stays open while the text
// makes no matcher. Applicable to a list with rows.
class AbstractSelectDeselectGroupAction : public Action {
public:
    using Matcher = QueryMatcher;
    struct Environment {
        // "behavior.quickSelect.defaultMode".
        std::function<QuickSelectMode()> defaultMode;

        // From the current configuration.
        static Environment standard();
    };

    bool isApplicable(const ActionContext& context) const override;
    void apply(const ActionContext& context) const override;
    void setup(QAction&, const ActionContext&) const override {}

    // Adds the matching file rows to the selection, or removes them, in one pass; the model's selection
    // is set once, and only when it changes. A query's translation is matched only when no file row of the
    // list matches it as typed.
    virtual void changeSelection(const WeakActionContext& context, const Matcher& matcher) const = 0;
    // The prompt apply() shows without a text argument, already begun on the context's window.
    std::shared_ptr<InputBox> prompt(const ActionContext& context) const;

protected:
    explicit AbstractSelectDeselectGroupAction(Environment environment)
        : m_environment(std::move(environment)) {}
    static void change(const WeakActionContext& context, const Matcher& matcher, bool selecting);

private:
    virtual QString promptButton() const = 0;

    Environment m_environment;
};

// "core.select.group".
class SelectGroupAction final : public AbstractSelectDeselectGroupAction {
public:
    explicit SelectGroupAction(Environment environment)
        : AbstractSelectDeselectGroupAction(std::move(environment)) {}
    static const std::shared_ptr<SelectGroupAction>& shared();

    std::string id() const override { return "core.select.group"; }
    std::string name() const override { return "Select Group"; }
    ActionParameters parameters() const override;
    void changeSelection(const WeakActionContext& context, const Matcher& matcher) const override {
        change(context, matcher, true);
    }

private:
    QString promptButton() const override { return "Select"; }
};

// "core.deselect.group".
class DeselectGroupAction final : public AbstractSelectDeselectGroupAction {
public:
    explicit DeselectGroupAction(Environment environment)
        : AbstractSelectDeselectGroupAction(std::move(environment)) {}
    static const std::shared_ptr<DeselectGroupAction>& shared();

    std::string id() const override { return "core.deselect.group"; }
    std::string name() const override { return "Deselect Group"; }
    ActionParameters parameters() const override;
    void changeSelection(const WeakActionContext& context, const Matcher& matcher) const override {
        change(context, matcher, false);
    }

private:
    QString promptButton() const override { return "Deselect"; }
};

} // namespace tovra
