#pragma once

namespace tovra {

// The answers of a folder conflict: no resolution chosen for all yet (kept in a copy state until the
// user ticks "Apply to all"; as a dialog answer it means retry), or what to do with the existing folder.
enum class FolderExistsResolution { ask, skip, replace, merge };
// The same for a file that already exists at the destination.
enum class FileExistsResolution { ask, skip, replace, replaceIfSizeDifferent, replaceIfNewer, addSuffix };

} // namespace tovra
