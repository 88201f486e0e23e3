#pragma once

#include "Tovra/LookUp/LookUpSearchBarItemProvider.h"
#include "TovraApi/UI/Action.h"

namespace tovra {

// Opens the look-up bar over the context's window, titled title, searching scope; the active pane's folder
// resolves typed relative paths. Nothing without a folder.
void openLookUp(const ActionContext& context, const std::string& title, LookUpScope scope,
                const LookUpSearchBarItemProvider::Environment& environment);

// "core.lookup": looks files up on the whole computer by name and filters.
class LookupAction final : public Action {
public:
    explicit LookupAction(LookUpSearchBarItemProvider::Environment environment)
        : m_environment(std::move(environment)) {}

    std::string id() const override { return "core.lookup"; }
    std::string name() const override { return "Look Up"; }
    std::string menuName() const override { return "Look Up\u2026"; }
    // The active pane shows a local folder.
    bool isApplicable(const ActionContext& context) const override;
    void apply(const ActionContext& context) const override;

private:
    LookUpSearchBarItemProvider::Environment m_environment;
};

// "core.lookup.here": looks files up under the active pane's folder.
class LookupHereAction final : public Action {
public:
    explicit LookupHereAction(LookUpSearchBarItemProvider::Environment environment)
        : m_environment(std::move(environment)) {}

    std::string id() const override { return "core.lookup.here"; }
    std::string name() const override { return "Look Up Here"; }
    std::string menuName() const override { return "Look Up Here\u2026"; }
    // Look Up's icon, tinted.
    std::optional<QIcon> touchBarIcon() const override;
    bool isApplicable(const ActionContext& context) const override;
    // Nothing unless the active pane shows a local folder.
    void apply(const ActionContext& context) const override;

private:
    LookUpSearchBarItemProvider::Environment m_environment;
};

} // namespace tovra
