#pragma once

#include "TovraApi/FileModel/FileComparator.h"

#include <memory>

namespace tovra {

// By size; the group is not consulted, so unread sizes and folders sort as 0.
class SizeFileComparator final : public FileComparator {
public:
    static const std::shared_ptr<const SizeFileComparator>& instance();

    std::string_view id() const override { return "size"; }
    ComparisonResult compare(const FileInfo& lhs, const FileInfo& rhs) const override;
};

} // namespace tovra
