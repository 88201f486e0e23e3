#pragma once

#include "TovraApi/UI/OpenWithHandler.h"

#include <QIcon>
#include <functional>
#include <memory>

namespace tovra {

class Action;

// "Navigate to Original File" (" in New Tab"): runs "core.navigate.original" (or
// "core.navigate.original.tab"), looked up when chosen, with the one file as "src".
class NavigateToOriginalFile final : public OpenWithHandler {
public:
    using ActionLookup = std::function<std::shared_ptr<Action>(const std::string& id)>;

    NavigateToOriginalFile(std::optional<QIcon> icon, bool inNewTab, ActionLookup lookup)
        : m_icon(std::move(icon)), m_inNewTab(inNewTab), m_lookup(std::move(lookup)) {}

    std::string name() const override;
    std::optional<QIcon> icon() const override { return m_icon; }
    bool inNewTab() const { return m_inNewTab; }
    void apply(const std::vector<FileInfo>& infos, const WeakActionContext& context) override;

    // The action repository of the global context.
    static ActionLookup repositoryLookup();

private:
    std::optional<QIcon> m_icon;
    bool m_inNewTab;
    ActionLookup m_lookup;
};

} // namespace tovra
