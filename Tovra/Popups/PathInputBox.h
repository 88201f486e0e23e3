#pragma once

#include "Tovra/Popups/InputBox.h"
#include "TovraApi/FileModel/File.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace tovra {

// The file a path prompt's bytes name: "file:" URLs by their decoded path ("file://" stripped when the URL
// does not parse), "jar://…!/" by its middle (schemes in any case); "/…", "~" and "~/…" against
// defaultFolder (its archive's location text, "!/" and a path inside the archive included), other text
// against currentFolder. Nothing for an empty text or one that names no path.
std::optional<File> resolvePathInputText(std::string typed, const File& defaultFolder,
                                         const File& currentFolder);

// The prompt for a target path: the default folder's location text (locationPath) as default value, paths
// completed under defaultFolder on Tab (listed in the background), and OK closing the box once accept takes
// the file.
std::shared_ptr<InputBox> makePathInputBox(const File& defaultFolder, const File& currentFolder,
                                           const QString& title, const QString& message,
                                           const QString& okButtonText,
                                           InputBox::SelectionHandler selectionHandler,
                                           std::function<bool(const File&)> accept);

} // namespace tovra
