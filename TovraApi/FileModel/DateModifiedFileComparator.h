#pragma once

#include "TovraApi/FileModel/FileComparator.h"

#include <memory>

namespace tovra {

// By modification date; entries whose date was not read come first, by name.
class DateModifiedFileComparator final : public FileComparator {
public:
    static const std::shared_ptr<const DateModifiedFileComparator>& instance();

    std::string_view id() const override { return "modified"; }
    ComparisonResult compare(const FileInfo& lhs, const FileInfo& rhs) const override;
};

} // namespace tovra
