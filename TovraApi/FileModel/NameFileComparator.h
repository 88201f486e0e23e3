#pragma once

#include "TovraApi/FileModel/FileComparator.h"

#include <memory>

namespace tovra {

// By the last component of the path (an assigned name is not used).
class NameFileComparator final : public FileComparator {
public:
    static const std::shared_ptr<const NameFileComparator>& instance();

    std::string_view id() const override { return "name"; }
    ComparisonResult compare(const FileInfo& lhs, const FileInfo& rhs) const override;
};

} // namespace tovra
