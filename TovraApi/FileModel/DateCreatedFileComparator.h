#pragma once

#include "TovraApi/FileModel/FileComparator.h"

#include <memory>

namespace tovra {

// By creation date; entries whose date was not read come first, by name.
class DateCreatedFileComparator final : public FileComparator {
public:
    static const std::shared_ptr<const DateCreatedFileComparator>& instance();

    std::string_view id() const override { return "created"; }
    ComparisonResult compare(const FileInfo& lhs, const FileInfo& rhs) const override;
};

} // namespace tovra
