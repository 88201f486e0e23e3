#pragma once

#include <QMessageBox>
#include <functional>
#include <string>

namespace tovra {

class File;

// Refuses writing into a flatten view's own folder (isFlattenViewFolder), as the view refuses a new folder
// there, so that nothing lands where the view never shows it: an alert "Can't <verb> into "<name>"" with
// the reason, run by runAlert (Alerts::run without one). True when refused.
bool refuseWritingIntoView(const File& folder, const std::string& verb,
                           const std::function<int(QMessageBox&)>& runAlert = {});

} // namespace tovra
