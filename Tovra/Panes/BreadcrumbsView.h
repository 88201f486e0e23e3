#pragma once

#include "Tovra/ListView/DisplayFont.h"
#include "Tovra/UI/ChromeStyle.h"
#include "Tovra/UI/InputEvent.h"
#include "TovraApi/Configuration/ConfigurationListener.h"
#include "TovraApi/FileModel/File.h"

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QMenu;

namespace tovra {

class Configuration;
class EjectableMounts;
class FavoritesService;
class PaneContext;

// Where the breadcrumbs send what a click asks for.
class BreadcrumbsViewDelegate {
public:
    virtual ~BreadcrumbsViewDelegate() = default;
    // Opens the folder, with the cursor on the named entry when there is one, in the pane or a new tab.
    virtual void open(const File& folder, const std::optional<std::string>& nameToSelect, bool inNewTab) = 0;
    // The pane an eject click reports to; null once it is gone.
    virtual std::shared_ptr<PaneContext> paneForEject() = 0;
};

// One piece of the path: a folder of one file-system level. Pieces are told apart by identity.
struct BreadcrumbChunk {
    File file;
    std::string name;
    // Which of the theme's three breadcrumb colours fills the box: 0, 1 or 2 by file-system level.
    int color = 0;
    // The folder lies inside the root of its file system; only then does a left click open it.
    bool isEnabled = true;
    // A mount point of a volume that can be ejected: the piece shows the eject icon.
    bool isEjectableVolume = false;
};

// The line of path pieces above a pane's list: a rounded box per folder from the outermost file system's
// root down to the shown folder, through nested file systems (an archive opened as a folder), with a chevron
// between neighbours and an eject icon on mount points of ejectable volumes. A click opens a piece (Ctrl:
// in a new tab), a click on the eject icon ejects, a right click offers a menu.
//
// Geometry (y downwards): piece i is w wide (its title, plus the icon and 2 px when ejectable) in a slot
// w + 20 wide; slots lie side by side from x = 0. The view is as wide as its slots plus 5 and
// ceil(lineHeight) + 8 high.
class BreadcrumbsView : public QWidget, public ConfigurationListener {
public:
    using Chunk = std::shared_ptr<BreadcrumbChunk>;
    static constexpr double chunkPadding = 10.0;

    struct Style {
        QFont font;
        FontMetricsValue metrics;
        // The eject icon is iconSize square: min(lineHeight − 2, 16).
        double iconSize = 0;
        QColor textColor;
        // The width of a title in the font.
        std::function<double(const QString&)> measure;
    };

    struct Hit {
        Chunk chunk;
        int index = -1;
        bool onIcon = false;
    };

    // Reads the "fonts.breadcrumbs" font and the theme from the configuration. "Add to Favorites" adds to
    // favorites; without them it does nothing.
    BreadcrumbsView(std::shared_ptr<Configuration> configuration, std::shared_ptr<FavoritesService> favorites,
                    QWidget* parent = nullptr);
    ~BreadcrumbsView() override;

    const std::optional<File>& file() const { return m_file; }
    const std::vector<Chunk>& chunks() const { return m_chunks; }
    const std::shared_ptr<BreadcrumbsViewDelegate>& delegate() const { return m_delegate; }
    void setDelegate(std::shared_ptr<BreadcrumbsViewDelegate> delegate) { m_delegate = std::move(delegate); }
    // Where ejectable mount points are looked up (the system's by default); the pieces follow its changes.
    void setEjectableMounts(std::shared_ptr<EjectableMounts> mounts) { m_mounts = std::move(mounts); }
    // Replaces the style made from the configuration (tests measure with exact numbers this way).
    void setStyleOverride(std::optional<Style> style);

    // Shows the folder; the same folder again changes nothing (the press state included).
    void setFile(const File& file);
    // One piece, the local root "/".
    void showRoot();

    // The sum of the slot widths.
    double layoutChunks() const;
    int preferredWidth() const;
    int preferredHeight() const;
    const Style& style() const;
    // The eject icon's side for a font's line height: min(lineHeight − 2, 16), 16 when that is no number.
    static double unmountIconSide(double lineHeight);

    std::vector<Chunk> makeChunks(const File& file) const;
    static int fileSystemDepth(FileSystem& fileSystem);
    // The entry to put the cursor on when the piece opens: the next piece's name (the archive's name when the
    // next piece is an inner root); nothing for the last piece or a piece not shown.
    std::optional<std::string> nameToSelect(const BreadcrumbChunk& chunk) const;
    // The piece whose slot holds x strictly inside; onIcon when x lies in its eject zone.
    std::optional<Hit> chunkAt(double x) const;

    int pressedChunkIndex() const { return m_pressedChunkIndex; }
    bool pressedUnmountIcon() const { return m_pressedUnmountIcon; }

    void handleMouseEvent(const InputEvent& event);
    // "Open", "Open in New Tab" (enabled pieces), "Copy Path", "Add to Favorites" (local pieces).
    std::unique_ptr<QMenu> makeContextMenu(const Chunk& chunk);
    void openChunk(const BreadcrumbChunk& chunk, bool newTab);

    // The icon theme's "media-eject", or the application's own; a mask, tinted when drawn.
    static QIcon ejectIcon();

    // Marks size and drawing as stale; the style renews on its next read.
    void reloadConfiguration() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    struct Slot {
        double x = 0;
        double width = 0; // w, without the padding
    };
    std::vector<Slot> slotsFor(const Style& style) const;
    void updateSize();
    // Observes the mounts the pieces are made with, and remakes them when those change.
    void watchMounts();
    void eject(const BreadcrumbChunk& chunk);
    void showContextMenu(const Chunk& chunk, const QPointF& point);
    void mouseEvent(QMouseEvent* event);

    std::shared_ptr<Configuration> m_configuration;
    std::shared_ptr<FavoritesService> m_favorites;
    std::optional<File> m_file;
    std::vector<Chunk> m_chunks;
    std::shared_ptr<BreadcrumbsViewDelegate> m_delegate;
    std::shared_ptr<EjectableMounts> m_mounts;
    std::shared_ptr<EjectableMounts> m_watchedMounts;
    int m_mountsObserver = 0;
    ChromeStyle<Style> m_style;
    int m_pressedChunkIndex = -1;
    bool m_pressedUnmountIcon = false;
    InputEventAdapter m_input;
};

} // namespace tovra
