#pragma once

#include "Tovra/Actions/Gadgets/Gadget.h"
#include "TovraApi/Core/CoreComponent.h"
#include "TovraApi/UI/ActionProvider.h"

namespace tovra {

// Offers every configured gadget as an action, read afresh at each repository rebuild.
class GadgetActionProvider final : public ActionProvider, public CoreComponent {
public:
    using Reader = std::function<nodra::ValuePtr()>;

    // findApplication defaults to ApplicationProvisionService::findApplication.
    explicit GadgetActionProvider(Reader read, GadgetApplicationFinder findApplication = {});
    std::vector<std::shared_ptr<Action>> actions() const override;

private:
    Reader m_read;
    GadgetApplicationFinder m_findApplication;
};

} // namespace tovra
