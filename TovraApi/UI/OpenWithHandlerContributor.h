#pragma once

#include "TovraApi/Core/Extension.h"
#include "TovraApi/UI/OpenWithHandler.h"

#include <memory>
#include <vector>

namespace tovra {

class ActionContext;

// Offers entries of the "Open With" menu for the files to be opened; asked each time the menu is built.
class OpenWithHandlerContributor : public Extension {
public:
    ExtensionType extensionType() const override { return extensionTypeOf<OpenWithHandlerContributor>(); }

    virtual std::vector<std::shared_ptr<OpenWithHandler>> handlers(const std::vector<FileInfo>& infos,
                                                                   const ActionContext& context) = 0;
};

} // namespace tovra
