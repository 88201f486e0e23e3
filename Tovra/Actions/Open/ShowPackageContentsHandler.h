#pragma once

#include "TovraApi/UI/OpenWithHandler.h"

namespace tovra {

// "Show Package Contents": the active pane loads the one file as its folder.
class ShowPackageContentsHandler final : public OpenWithHandler {
public:
    std::string name() const override { return "Show Package Contents"; }
    std::optional<QIcon> icon() const override;
    void apply(const std::vector<FileInfo>& infos, const WeakActionContext& context) override;
};

} // namespace tovra
