#pragma once

#include "TovraApi/FileModel/File.h"

#include <QPointF>
#include <QString>
#include <QStringList>
#include <Qt>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QMimeData;

namespace tovra {

class DisplayMode;
class ListViewDataSource;

// The rules of dragging files out of a list and dropping files into one, apart from the widget. Points
// are in list coordinates.
namespace listDragDrop {

// Our own list of dragged paths: the exact path bytes, each followed by a zero byte.
inline const QString pathListType = QStringLiteral("application/x-tovra-paths");
inline const QString uriListType = QStringLiteral("text/uri-list");
inline const QString mozUrlType = QStringLiteral("text/x-moz-url");

// The one operation a list offers for a source's mask: move when it may move, else copy, else none.
Qt::DropAction dragOperation(Qt::DropActions mask);
// The source's mask as the user narrows it: Ctrl held forces a copy.
Qt::DropActions effectiveMask(Qt::DropActions possible, Qt::KeyboardModifiers modifiers);

// The paths a drag starting at point takes, in list order: the row under the point, the cursor row and
// the selected rows, each when it is a local file (never the go-up row). Nothing unless the row under the
// point has a local path.
std::vector<std::string> dragPaths(const ListViewDataSource* dataSource, const DisplayMode* displayMode,
                                   QPointF point);
// The drag data for paths: file URLs (percent-encoded bytes), our path list and, when every path is UTF-8,
// plain text.
std::unique_ptr<QMimeData> mimeDataForPaths(const std::vector<std::string>& paths);

// The data offers URLs or our path list.
bool offersFiles(const QMimeData& data);
// The files of a drop: URLs first (file URLs as local files, any other URL as "/link.webloc" on the URL
// file system), else our path list; unusable entries are skipped.
std::vector<File> draggedFiles(const QMimeData& data);

// The folder a drop goes into: the local folder row under point, else (and always without a point) the
// folder the list shows. The go-up row stands for the parent folder.
std::optional<File> dropTarget(const ListViewDataSource* dataSource, const DisplayMode* displayMode,
                               std::optional<QPointF> point);
// The list shows a local folder.
bool canAcceptDrop(const ListViewDataSource* dataSource);
// The files to drop into target: without the target itself and without files already in it. Empty, and the
// drop refused, when the target lies inside a dropped folder.
std::vector<File> filesToDrop(const std::vector<File>& files, const File& target);

} // namespace listDragDrop

} // namespace tovra
