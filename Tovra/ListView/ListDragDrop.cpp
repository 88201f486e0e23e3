/*
 * Turns list rows into drag data, turns drag data back into files, and decides where a drop goes.
 * On the way out dragPaths picks the paths and mimeDataForPaths encodes them. On the way in
 * draggedFiles decodes, dropTarget picks the folder and filesToDrop, which needs both results,
 * sorts out what must not go there. The functions keep no state between calls. URLs and the path
 * list carry raw path bytes, so names that are not UTF-8 survive the round trip.
 */
#include "Tovra/ListView/ListDragDrop.h"

#include "Platform/Text/Text.h"
#include "Platform/Text/VisibleName.h"
#include "Tovra/FileSystems/FlattenFileSystem.h"
#include "Tovra/FileSystems/URLFileSystem.h"
#include "Tovra/ListView/DisplayMode.h"
#include "Tovra/ListView/ListViewDataSource.h"
#include "TovraApi/FileModel/FileSystem.h"
#include "TovraApi/FileModel/LocalFileSystem.h"

#include <QMimeData>
#include <QUrl>
#include <algorithm>

namespace tovra::listDragDrop {

namespace {

QByteArray uriList(const std::vector<std::string>& paths) {
    QByteArray result;
    for (const auto& path : paths) {
        result += "file://";
        result += QByteArray::fromStdString(path).toPercentEncoding("/");
        result += "\r\n";
    }
    return result;
}

// A path cannot contain a zero byte, so the separator is unambiguous even for names with line
// breaks. "/a" and "/b" give six bytes; splitting them leaves an empty last piece, which
// draggedFiles skips.
QByteArray pathList(const std::vector<std::string>& paths) {
    QByteArray result;
    for (const auto& path : paths) {
        result += QByteArray::fromStdString(path);
        result += '\0';
    }
    return result;
}

std::optional<File> localFile(const QByteArray& bytes) {
    auto path = Path::parse(std::string_view(bytes.constData(), std::size_t(bytes.size())));
    if (!path)
        return std::nullopt;
    return localFileSystem()->get(*path);
}

std::optional<File> fileForUrl(const QUrl& url) {
    if (url.isLocalFile()) {
        // The path's bytes as they were encoded, invalid UTF-8 included.
        const QByteArray bytes = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
        // Checked after decoding, since "%00" becomes a zero byte only then. Path::get below is
        // reached only with an absolute path.
        if (!bytes.startsWith('/') || bytes.contains('\0'))
            return std::nullopt;
        return localFileSystem()->get(
            Path::get(std::string_view(bytes.constData(), std::size_t(bytes.size()))));
    }
    // urlsOf parses tolerantly, so the URL is parsed again strictly from its encoded form. A
    // relative reference such as "docs/a" can be valid but has no scheme, and is refused.
    const QUrl again(url.toString(QUrl::FullyEncoded), QUrl::StrictMode);
    if (!again.isValid() || again.scheme().isEmpty())
        return std::nullopt;
    return URLFileSystem::shared()->file(again, Path::get("/link.webloc"));
}

std::vector<QUrl> urlsOf(const QMimeData& data) {
    std::vector<QUrl> urls;
    // The second format is read only when the first is absent, so a source that offers both does
    // not deliver its files twice.
    if (data.hasFormat(uriListType)) {
        for (const QByteArray& line : data.data(uriListType).split('\n')) {
            // Splitting at the line feed leaves the carriage return, which trimming removes. Lines
            // starting with # are comments in this format.
            const QByteArray trimmed = line.trimmed();
            if (!trimmed.isEmpty() && !trimmed.startsWith('#'))
                urls.push_back(QUrl::fromEncoded(trimmed));
        }
    } else if (data.hasFormat(mozUrlType)) {
        // UTF-16 text: a URL and its title on alternate lines.
        const QByteArray bytes = data.data(mozUrlType);
        // The size counts bytes, two per UTF-16 unit; an odd last byte is left out, so 7 bytes
        // give 3 units.
        const QString text =
            QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2);
        const QStringList lines = text.split(QLatin1Char('\n'));
        for (qsizetype i = 0; i < lines.size(); i += 2) {
            const QString trimmed = lines[i].trimmed();
            if (!trimmed.isEmpty())
                urls.push_back(QUrl(trimmed));
        }
    }
    return urls;
}

} // namespace

Qt::DropAction dragOperation(Qt::DropActions mask) {
    if (mask & Qt::MoveAction)
        return Qt::MoveAction;
    if (mask & Qt::CopyAction)
        return Qt::CopyAction;
    return Qt::IgnoreAction;
}

Qt::DropActions effectiveMask(Qt::DropActions possible, Qt::KeyboardModifiers modifiers) {
    // With Ctrl held and a source that allows only moving, the mask becomes empty and
    // dragOperation answers IgnoreAction.
    if (modifiers & Qt::ControlModifier)
        return possible & Qt::CopyAction;
    return possible;
}

std::vector<std::string> dragPaths(const ListViewDataSource* dataSource, const DisplayMode* displayMode,
                                   QPointF point) {
    if (!dataSource || !displayMode)
        return {};
    const std::int64_t current = dataSource->currentIndex();
    const std::int64_t hit = displayMode->indexAt(point);
    // The range is tested before item(hit), so a press outside the rows never asks for a row.
    if (hit < 0 || hit >= dataSource->count() || !dataSource->item(hit).localPath())
        return {};
    std::vector<std::string> paths;
    const std::int64_t count = dataSource->count();
    for (std::int64_t i = 0; i < count; ++i) {
        // One pass over the rows keeps list order and takes a row once even if it is hit, current
        // and selected together. Hit 4, cursor 2 and selected 4 and 7 give 2, 4, 7.
        if (i != hit && i != current && !dataSource->isSelected(i))
            continue;
        const ListViewItem item = dataSource->item(i);
        // The pressed row has passed only the localPath test so far, so the result can still be
        // empty.
        if (item.isLocalFile() && item.localPath())
            paths.push_back(*item.localPath());
    }
    return paths;
}

std::unique_ptr<QMimeData> mimeDataForPaths(const std::vector<std::string>& paths) {
    auto data = std::make_unique<QMimeData>();
    data->setData(uriListType, uriList(paths));
    // The paths as text only when they all read as themselves: a look-alike of a path that is not UTF-8
    // would name another file, a line break in a name makes one path read as two. The addresses and the
    // path list keep the bytes.
    QStringList lines;
    for (const auto& path : paths)
        lines << QString::fromStdString(path);
    // Tests the original bytes, not lines, where invalid bytes have already been replaced.
    if (std::all_of(paths.begin(), paths.end(), [](const std::string& path) {
            return platform::text::isValidUtf8(path) && !platform::text::hasInvisibleCharacters(path);
        }))
        data->setText(lines.join(QLatin1Char('\n')));
    data->setData(pathListType, pathList(paths));
    return data;
}

bool offersFiles(const QMimeData& data) {
    return data.hasFormat(uriListType) || data.hasFormat(mozUrlType) || data.hasFormat(pathListType);
}

std::vector<File> draggedFiles(const QMimeData& data) {
    std::vector<File> files;
    // Offered URLs settle the matter: if none of them is usable the result is empty, and the path
    // list is not tried.
    if (data.hasFormat(uriListType) || data.hasFormat(mozUrlType)) {
        for (const QUrl& url : urlsOf(data)) {
            if (auto file = url.isValid() ? fileForUrl(url) : std::nullopt)
                files.push_back(std::move(*file));
        }
        return files;
    }
    if (data.hasFormat(pathListType)) {
        for (const QByteArray& bytes : data.data(pathListType).split('\0')) {
            if (auto file = bytes.isEmpty() ? std::nullopt : localFile(bytes))
                files.push_back(std::move(*file));
        }
    }
    return files;
}

std::optional<File> dropTarget(const ListViewDataSource* dataSource, const DisplayMode* displayMode,
                               std::optional<QPointF> point) {
    if (!dataSource || !displayMode)
        return std::nullopt;
    std::optional<ListViewItem> target;
    if (point) {
        const std::int64_t index = displayMode->indexAt(*point);
        if (index >= 0 && index < dataSource->count()) {
            if (ListViewItem item = dataSource->item(index); item.isLocalFolder())
                target = std::move(item);
        }
    }
    if (!target) {
        // A flatten view's own folder takes no files: they would land where it never shows them.
        if (auto folder = dataSource->folderItem();
            folder && folder->isLocalFolder() &&
            !(folder->fileInfo() && isFlattenViewFolder(folder->fileInfo()->file)))
            target = std::move(folder);
    }
    if (!target || !target->fileInfo())
        return std::nullopt;
    // Looked up anew by path, so the target is a file of the local file system, like the dropped
    // local files that filesToDrop compares with it.
    return localFileSystem()->get(target->fileInfo()->path());
}

bool canAcceptDrop(const ListViewDataSource* dataSource) {
    if (!dataSource)
        return false;
    // True does not promise a target: dropTarget also asks for isLocalFolder and turns a flatten
    // view's folder away.
    const auto folder = dataSource->folderItem();
    return folder && folder->localPath();
}

// For target /a/b, the files /a/b, /a/b/x and /c/y leave only /c/y. With /a among them the result
// is empty, including files already collected. Callers cannot tell a refused drop from one with
// nothing to do.
std::vector<File> filesToDrop(const std::vector<File>& files, const File& target) {
    std::vector<File> result;
    for (const File& file : files) {
        if (file == target)
            continue;
        // A folder dropped into its own subfolder would go into itself.
        if (target.hasPrefix(file))
            return {};
        // Already there: moving it onto its own path, or copying it over itself, could only do harm.
        if (const auto parent = file.parent(); parent && *parent == target)
            continue;
        result.push_back(file);
    }
    return result;
}

} // namespace tovra::listDragDrop
