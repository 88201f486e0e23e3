#pragma once

#include "Tovra/Config/Workspace.h"
#include "TovraApi/UI/OpenWithHandler.h"

#include <QIcon>
#include <functional>
#include <memory>

namespace tovra {

// "Launch Application": starts the one local application file (a desktop entry or an executable) without
// files; does nothing for a file of another file system.
class LaunchOpenWithHandler final : public OpenWithHandler {
public:
    LaunchOpenWithHandler(std::optional<QIcon> icon, std::function<std::shared_ptr<Workspace>()> workspace)
        : m_icon(std::move(icon)), m_workspace(std::move(workspace)) {}

    std::string name() const override { return "Launch Application"; }
    std::optional<QIcon> icon() const override { return m_icon; }
    void apply(const std::vector<FileInfo>& infos, const WeakActionContext& context) override;

private:
    std::optional<QIcon> m_icon;
    std::function<std::shared_ptr<Workspace>()> m_workspace;
};

} // namespace tovra
