#pragma once

#include "TovraApi/FileModel/FileComparator.h"

#include <memory>

namespace tovra {

// By the date added; entries whose date was not read come first, by name.
class DateAddedFileComparator final : public FileComparator {
public:
    static const std::shared_ptr<const DateAddedFileComparator>& instance();

    std::string_view id() const override { return "added"; }
    ComparisonResult compare(const FileInfo& lhs, const FileInfo& rhs) const override;
};

} // namespace tovra
