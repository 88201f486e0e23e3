#pragma once

#include "TovraApi/FileModel/FileComparator.h"

#include <memory>

namespace tovra {

// By the extension of the path; plain folders have the empty extension.
class PathExtensionFileComparator final : public FileComparator {
public:
    static const std::shared_ptr<const PathExtensionFileComparator>& instance();

    std::string_view id() const override { return "extension"; }
    ComparisonResult compare(const FileInfo& lhs, const FileInfo& rhs) const override;
};

} // namespace tovra
