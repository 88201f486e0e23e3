#pragma once

#include "Tovra/Operations/FileCopier.h"
#include "Tovra/TaskErrors/ConflictResolutions.h"

#include <memory>

namespace tovra {

// What a resolution decides for an existing target, given both files' information. "Replace if newer"
// replaces only a strictly older target; a size or date known on one side only replaces, known on
// neither side skips.
FileCopierDecision decide(FileExistsResolution resolution, const FileInfo& source, const FileInfo& target);

// The copier's strategy for a resolution: replace replaces without reading the target's dates.
std::shared_ptr<const FileCopierStrategy> fileCopierStrategy(FileExistsResolution resolution);

} // namespace tovra
