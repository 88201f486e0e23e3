#pragma once

#include "TovraApi/FileModel/RecursiveFileIterator.h"

#include <memory>

namespace tovra {

// The one shared walk over nothing; made on first use, usable for ever.
const std::shared_ptr<RecursiveFileIterator>& EmptyRecursiveFileIterator();

} // namespace tovra
