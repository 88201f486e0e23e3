/*
 * Checks a target folder before something is written into it and, for a flatten view's own folder,
 * shows an error alert and tells the caller to stop.
 */
#include "Tovra/Panes/ViewFolderWrites.h"

#include "Tovra/FileSystems/FileLocation.h"
#include "Tovra/FileSystems/FlattenFileSystem.h"
#include "TovraApi/Errors/GenericErrors.h"
#include "TovraApi/FileModel/File.h"
#include "TovraApi/UI/Alerts.h"

#include <QString>
#include <exception>

namespace tovra {

bool refuseWritingIntoView(const File& folder, const std::string& verb,
                           const std::function<int(QMessageBox&)>& runAlert) {
    if (!isFlattenViewFolder(folder))
        return false;
    // The error is wrapped without being thrown; with the verb "copy" and a folder named Docs the
    // title reads: Can't copy into "Docs".
    const auto alert =
        Alerts::makeError(std::make_exception_ptr(GenericErrors::unsupported()),
                          QString::fromStdString("Can't " + verb + " into \"" + locationName(folder) + "\""));
    if (runAlert)
        runAlert(*alert);
    else
        Alerts::run(*alert);
    return true;
}

} // namespace tovra
