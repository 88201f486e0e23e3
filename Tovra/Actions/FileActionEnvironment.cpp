/*
 * Fills the hooks with lambdas that ask globalContext() at each call, so nothing is read from the
 * context when the environment is made.
 */
#include "Tovra/Actions/FileActionEnvironment.h"

#include "TovraApi/Plugins/FrameworkGlobals.h"
#include "TovraApi/Plugins/GlobalContext.h"
#include "TovraApi/UI/Alerts.h"

namespace tovra {

FileActionEnvironment FileActionEnvironment::standard() {
    return {[] { return globalContext()->taskQueue(); }, [] { return globalContext()->configuration(); },
            [](QMessageBox& alert) { return Alerts::run(alert); }};
}

} // namespace tovra
