/*
 * Implements the orders by name, extension, size and dates, each as one shared object handed out
 * by instance() and a compare() that picks a key from both entries. The keys then go to the
 * helpers in Internal: texts to compareFileNameText, sizes to compareNumbers, dates to
 * compareLoadedDates, which also places entries whose date was not read.
 */
#include "TovraApi/FileModel/DateAddedFileComparator.h"
#include "TovraApi/FileModel/DateCreatedFileComparator.h"
#include "TovraApi/FileModel/DateModifiedFileComparator.h"
#include "TovraApi/FileModel/FileInfo.h"
#include "TovraApi/FileModel/NameFileComparator.h"
#include "TovraApi/FileModel/PathExtensionFileComparator.h"
#include "TovraApi/FileModel/SizeFileComparator.h"

#include <string_view>

namespace tovra {

namespace {

// The static belongs to the template instance, so each comparator class gets its own object; the
// language constructs it once even when several threads make the first call together.
template <class Comparator> const std::shared_ptr<const Comparator>& sharedInstance() {
    static const auto instance = std::make_shared<const Comparator>();
    return instance;
}

} // namespace

const std::shared_ptr<const NameFileComparator>& NameFileComparator::instance() {
    return sharedInstance<NameFileComparator>();
}

ComparisonResult NameFileComparator::compare(const FileInfo& lhs, const FileInfo& rhs) const {
    // The views point into the paths of lhs and rhs, which saves a copy per comparison. A name
    // assigned with setName() plays no part in the order.
    return Internal::compareFileNameText(Internal::fileNameView(lhs.path()),
                                         Internal::fileNameView(rhs.path()));
}

const std::shared_ptr<const PathExtensionFileComparator>& PathExtensionFileComparator::instance() {
    return sharedInstance<PathExtensionFileComparator>();
}

ComparisonResult PathExtensionFileComparator::compare(const FileInfo& lhs, const FileInfo& rhs) const {
    // Giving plain folders the empty extension keeps one consistent order over all entries.
    const std::string lhsExtension = lhs.isPlainFolder() ? std::string() : lhs.path().pathExtension();
    // A plain folder "old.txt" compares as "" and a file "a.txt" by its extension. A package keeps
    // its extension only when its darwinAttributes were read; without them isPackage() is false
    // and it counts as a plain folder.
    const std::string rhsExtension = rhs.isPlainFolder() ? std::string() : rhs.path().pathExtension();
    return Internal::compareFileNameText(lhsExtension, rhsExtension);
}

const std::shared_ptr<const SizeFileComparator>& SizeFileComparator::instance() {
    return sharedInstance<SizeFileComparator>();
}

ComparisonResult SizeFileComparator::compare(const FileInfo& lhs, const FileInfo& rhs) const {
    // Whether the size group was read is not asked: a size nobody filled is still 0 and ties with
    // empty files.
    return Internal::compareNumbers(lhs.size, rhs.size);
}

const std::shared_ptr<const DateCreatedFileComparator>& DateCreatedFileComparator::instance() {
    return sharedInstance<DateCreatedFileComparator>();
}

ComparisonResult DateCreatedFileComparator::compare(const FileInfo& lhs, const FileInfo& rhs) const {
    const auto left = Internal::shownDate(lhs, false);
    const auto right = Internal::shownDate(rhs, false);
    // The 0 from value_or is only a filler, since compareLoadedDates looks at the values only when
    // both are present. With no date on the left and 300 on the right it compares false with true,
    // so the left entry comes first.
    return Internal::compareLoadedDates(left.has_value(), left.value_or(0), right.has_value(),
                                        right.value_or(0));
}

const std::shared_ptr<const DateModifiedFileComparator>& DateModifiedFileComparator::instance() {
    return sharedInstance<DateModifiedFileComparator>();
}

ComparisonResult DateModifiedFileComparator::compare(const FileInfo& lhs, const FileInfo& rhs) const {
    // No other date steps in here: an entry without a loaded modification date goes before those
    // that have one.
    return Internal::compareLoadedDates(lhs.contains(FileInfoFields::dateModified), lhs.dateModified,
                                        rhs.contains(FileInfoFields::dateModified), rhs.dateModified);
}

const std::shared_ptr<const DateAddedFileComparator>& DateAddedFileComparator::instance() {
    return sharedInstance<DateAddedFileComparator>();
}

ComparisonResult DateAddedFileComparator::compare(const FileInfo& lhs, const FileInfo& rhs) const {
    const auto left = Internal::shownDate(lhs, true);
    const auto right = Internal::shownDate(rhs, true);
    // An entry with only a modification date of 500 against one added at 300 is compared as 500
    // with 300 and comes second.
    return Internal::compareLoadedDates(left.has_value(), left.value_or(0), right.has_value(),
                                        right.value_or(0));
}

} // namespace tovra
