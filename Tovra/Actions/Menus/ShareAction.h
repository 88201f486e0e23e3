#pragma once

#include "Tovra/Config/SharingServices.h"
#include "TovraApi/UI/Action.h"

#include <QPoint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QMenu;

namespace tovra {

// "core.share": pops up the sharing services for the active local files (or the local files of "src") at
// the cursor row, 10 pixels right of and below its top left corner.
class ShareAction final : public Action {
public:
    struct Environment {
        std::function<std::shared_ptr<SharingServices>()> sharing;
        // Shows the menu at a global position and takes it over.
        std::function<void(std::unique_ptr<QMenu> menu, QPoint globalPosition)> popUp;

        // xdg-email's services; the menu pops up and deletes itself when closed.
        static Environment standard();
    };

    explicit ShareAction(Environment environment) : m_environment(std::move(environment)) {}

    std::string id() const override { return "core.share"; }
    std::string name() const override { return "Share"; }
    ActionParameters parameters() const override;
    // Files given as "src"; else a local folder with at least one active file.
    bool isApplicable(const ActionContext& context) const override;
    void apply(const ActionContext& context) const override;
    void setup(QAction&, const ActionContext&) const override {}

    // The paths of the local files among "src", else among the active files, in order.
    static std::vector<std::string> sharedPaths(const ActionContext& context);
    // A menu titled "Share" of the services that accept all the paths; null when none does.
    static std::unique_ptr<QMenu> makeShareMenu(const std::shared_ptr<SharingServices>& sharing,
                                                const std::vector<std::string>& paths);
    // As makeShareMenu, but with one disabled "No Sharing Services" item when no service accepts them.
    std::unique_ptr<QMenu> makeMenu(const std::vector<std::string>& paths) const;

private:
    Environment m_environment;
};

} // namespace tovra
