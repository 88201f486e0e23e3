/*
 * Defines the columns a file list can show and the lookup that finds them by id. Each column is a
 * stateless object that turns an item into cell text and may name a comparator for sorting.
 * TableColumnManager hands out one shared set of them, and resolves an id to a column or straight
 * to an ordering. Cells test whether a FileInfo holds a field before showing it, and apart from
 * the name column they leave the row that leads up empty.
 */
#include "Tovra/ListView/TableColumn.h"

#include "Tovra/FileSystems/DiskUsageFileSystem.h"
#include "TovraApi/FileModel/DateAddedFileComparator.h"
#include "TovraApi/FileModel/DateCreatedFileComparator.h"
#include "TovraApi/FileModel/DateModifiedFileComparator.h"
#include "TovraApi/FileModel/NameFileComparator.h"
#include "TovraApi/FileModel/PathExtensionFileComparator.h"
#include "TovraApi/FileModel/SizeFileComparator.h"
#include "TovraApi/Plugins/FrameworkGlobals.h"
#include "TovraApi/Plugins/GlobalContext.h"
#include "TovraApi/Plugins/Metrics.h"
#include "TovraApi/UI/ListModelItem.h"

#include <cstdio>

namespace tovra {

namespace {

// Gives the wanted date, else the modification date, else an empty text. The caller passes date
// without checking that info holds it; it is used only once the field is known to be present.
std::string formattedDate(const FileInfo& info, FileInfoFields field, std::int64_t date,
                          const Metrics& metrics) {
    if (info.contains(field))
        return metrics.formatDate(date);
    if (info.contains(FileInfoFields::dateModified))
        return metrics.formatDate(info.dateModified);
    return {};
}

class NameTableColumn final : public TableColumn {
public:
    std::string_view id() const override { return "name"; }
    std::string_view title() const override { return "Name"; }
    std::shared_ptr<const FileComparator> comparator() const override {
        return NameFileComparator::instance();
    }
    int defaultWidth() const override { return 0; }
    // The one column with text for the row that leads up, which shows as \"..\" and not under its
    // own file name.
    std::string cellText(const ListModelItem& item, const Metrics&) const override {
        return item.isUp() ? ".." : item.info().name();
    }
};

class FileSizeTableColumn final : public TableColumn {
public:
    std::string_view id() const override { return "size"; }
    std::string_view title() const override { return "Size"; }
    std::shared_ptr<const FileComparator> comparator() const override {
        return SizeFileComparator::instance();
    }
    int defaultWidth() const override { return 80; }
    // The order of the tests matters: a missing size comes first, since info.size means nothing
    // without its field, then the special cases of folders. Files skip those, so a file of zero
    // bytes gets a formatted size, not \"Empty\".
    std::string cellText(const ListModelItem& item, const Metrics& metrics) const override {
        if (item.isUp())
            return {};
        const FileInfo& info = item.info();
        if (!info.contains(FileInfoFields::size))
            return "--";
        if (info.isFolder()) {
            // A disk-usage view's folder that could not be read, or whose sum leaves such folders out.
            if (info.size < 0)
                return "Unreadable";
            // The cast gives null for every other file system, whose folders go on to the plain
            // cases below.
            const auto* diskUsage = dynamic_cast<const DiskUsageFileSystem*>(info.fileSystem().get());
            // The sum is then only a lower bound, hence the ≥ sign. Tested before the zero case,
            // so that a folder whose sum is 0 because its subfolders could not be read is not
            // called empty.
            if (diskUsage && diskUsage->unreadableFolders(info.path()) > 0)
                return "\u2265 " + metrics.formatSize(info.size);
            if (info.size == 0)
                return "Empty";
        }
        return metrics.formatSize(info.size);
    }
};

class PathExtensionTableColumn final : public TableColumn {
public:
    std::string_view id() const override { return "extension"; }
    std::string_view title() const override { return "Extension"; }
    std::shared_ptr<const FileComparator> comparator() const override {
        return PathExtensionFileComparator::instance();
    }
    int defaultWidth() const override { return 60; }
    std::string cellText(const ListModelItem& item, const Metrics&) const override {
        if (item.isUp())
            return {};
        const FileInfo& info = item.info();
        // A package shows its extension as a file does; other folders get an empty cell, even with
        // a dot in their name.
        return info.isFile() || info.isPackage() ? info.pathExtension() : std::string();
    }
};

class DateAddedTableColumn final : public TableColumn {
public:
    std::string_view id() const override { return "added"; }
    std::string_view title() const override { return "Added"; }
    std::shared_ptr<const FileComparator> comparator() const override {
        return DateAddedFileComparator::instance();
    }
    int defaultWidth() const override { return 135; }
    std::string cellText(const ListModelItem& item, const Metrics& metrics) const override {
        if (item.isUp())
            return {};
        // Where the date added is not known, the cell shows the modification date, with nothing to
        // mark the difference.
        return formattedDate(item.info(), FileInfoFields::dateAdded, item.info().dateAdded, metrics);
    }
};

class DateCreatedTableColumn final : public TableColumn {
public:
    std::string_view id() const override { return "created"; }
    std::string_view title() const override { return "Created"; }
    std::shared_ptr<const FileComparator> comparator() const override {
        return DateCreatedFileComparator::instance();
    }
    int defaultWidth() const override { return 135; }
    std::string cellText(const ListModelItem& item, const Metrics& metrics) const override {
        if (item.isUp())
            return {};
        return formattedDate(item.info(), FileInfoFields::dateCreated, item.info().dateCreated, metrics);
    }
};

class DateModifiedTableColumn final : public TableColumn {
public:
    std::string_view id() const override { return "modified"; }
    std::string_view title() const override { return "Modified"; }
    std::shared_ptr<const FileComparator> comparator() const override {
        return DateModifiedFileComparator::instance();
    }
    int defaultWidth() const override { return 135; }
    std::string cellText(const ListModelItem& item, const Metrics& metrics) const override {
        // No other date stands in here: this is the one the other date columns fall back on.
        if (item.isUp() || !item.info().contains(FileInfoFields::dateModified))
            return {};
        return metrics.formatDate(item.info().dateModified);
    }
};

class FilePermissionsTableColumn final : public TableColumn {
public:
    std::string_view id() const override { return "permissions"; }
    std::string_view title() const override { return "Permissions"; }
    // Null means the column has no order of its own; TableColumnManager::ordering then sorts by
    // name.
    std::shared_ptr<const FileComparator> comparator() const override { return nullptr; }
    int defaultWidth() const override { return 75; }
    std::string cellText(const ListModelItem& item, const Metrics&) const override {
        if (item.isUp() || !item.info().contains(FileInfoFields::mode))
            return {};
        const std::uint16_t mode = item.info().mode;
        std::string text;
        // Takes the owner, group and other bits in turn, three at a time from the top. Mode 0754
        // gives 7, 5 and 4 at shifts 6, 3 and 0, so the text is \"rwx r-x r--\". Bits above these
        // nine are not shown.
        for (int shift = 6; shift >= 0; shift -= 3) {
            if (shift != 6)
                text += ' ';
            text += (mode >> shift) & 04 ? 'r' : '-';
            text += (mode >> shift) & 02 ? 'w' : '-';
            text += (mode >> shift) & 01 ? 'x' : '-';
        }
        return text;
    }
};

class FilePermissionsCompactTableColumn final : public TableColumn {
public:
    std::string_view id() const override { return "permissionsCompact"; }
    std::string_view title() const override { return "Permissions"; }
    std::shared_ptr<const FileComparator> comparator() const override { return nullptr; }
    int defaultWidth() const override { return 35; }
    std::string cellText(const ListModelItem& item, const Metrics&) const override {
        if (item.isUp() || !item.info().contains(FileInfoFields::mode))
            return {};
        char text[8];
        // The mask drops the file type and the set-id and sticky bits, so the result is three
        // octal digits and fits the buffer: 0100644 becomes \"644\". The zero padding keeps
        // leading digits, as in \"040\" for mode 040.
        std::snprintf(text, sizeof text, "%03o", static_cast<unsigned>(item.info().mode & 0777));
        return text;
    }
};

} // namespace

const std::vector<std::shared_ptr<const TableColumn>>& TableColumnManager::columns() const {
    // Built at the first call and shared by all managers, so the returned reference stays valid
    // while the program runs. A column class must be listed here to be found by id.
    static const std::vector<std::shared_ptr<const TableColumn>> columns{
        std::make_shared<NameTableColumn>(),
        std::make_shared<FileSizeTableColumn>(),
        std::make_shared<PathExtensionTableColumn>(),
        std::make_shared<DateAddedTableColumn>(),
        std::make_shared<DateCreatedTableColumn>(),
        std::make_shared<DateModifiedTableColumn>(),
        std::make_shared<FilePermissionsTableColumn>(),
        std::make_shared<FilePermissionsCompactTableColumn>(),
    };
    return columns;
}

// Matches the id exactly, case included, and gives null for an unknown one, so callers must check.
std::shared_ptr<const TableColumn> TableColumnManager::column(std::string_view id) const {
    for (const auto& column : columns())
        if (column->id() == id)
            return column;
    return nullptr;
}

// Falls back to the name order in two cases: the id is unknown, or its column has no comparator,
// as with \"permissions\".
std::shared_ptr<const FileComparator> TableColumnManager::ordering(std::string_view id) const {
    if (const auto found = column(id))
        if (auto comparator = found->comparator())
            return comparator;
    return NameFileComparator::instance();
}

} // namespace tovra
