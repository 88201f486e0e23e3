/*
 * Turns a folder into a row of clickable pieces, then measures, paints and hit-tests that row.
 * setFile, or a change of the mounts, rebuilds the pieces through makeChunks and resizes the view;
 * slotsFor derives the slots from pieces and style on every call, so sizing, painting and clicks
 * agree without stored positions. Mouse events pass through the input adapter to handleMouseEvent,
 * which tells the delegate, starts an eject or pops up the menu. Pieces are shared pointers, so a
 * menu or a running click keeps its piece alive after the list has been rebuilt.
 */
#include "Tovra/Panes/BreadcrumbsView.h"

#include "Platform/Text/Text.h"
#include "Platform/Text/VisibleName.h"
#include "Tovra/Config/FontConfiguration.h"
#include "Tovra/FileSystems/FileLocation.h"
#include "Tovra/Panes/EjectableMounts.h"
#include "Tovra/Panes/FavoritesService.h"
#include "Tovra/Panes/VolumeEjector.h"
#include "Tovra/UI/FontsReady.h"
#include "TovraApi/Configuration/Configuration.h"
#include "TovraApi/FileModel/FileSystem.h"
#include "TovraApi/FileModel/LocalFileSystem.h"
#include "TovraApi/Theme/ColorLevels.h"
#include "TovraApi/Theme/Theme.h"
#include "TovraApi/Theme/ThemeAppearance.h"
#include "TovraApi/UI/Images.h"

#include <QAction>
#include <QClipboard>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <algorithm>
#include <cmath>

namespace tovra {

namespace {

QString text(const std::string& utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

// Scales the existing alpha instead of replacing it, so a text colour at 0.8 ends up at 0.52.
QColor dimmed(QColor color) {
    color.setAlphaF(color.alphaF() * 0.65f);
    return color;
}

} // namespace

QIcon BreadcrumbsView::ejectIcon() {
    // Built on the first call, not at program start, because icon lookup needs the running
    // application; later calls share the result.
    static const QIcon icon = [] {
        QIcon themed = QIcon::fromTheme("media-eject", QIcon(":/tovra/breadcrumbs/eject.svg"));
        // A mask either way, so that it takes the appearance's tint.
        themed.setIsMask(true);
        return themed;
    }();
    return icon;
}

BreadcrumbsView::BreadcrumbsView(std::shared_ptr<Configuration> configuration,
                                 std::shared_ptr<FavoritesService> favorites, QWidget* parent)
    : QWidget(parent), m_configuration(configuration), m_favorites(std::move(favorites)),
      m_style(configuration, [configuration] {
          Style style;
          style.font = displayFont(configuration->get(FontConfiguration::breadcrumbs()));
          style.metrics = FontMetricsValue::of(style.font);
          style.iconSize = unmountIconSide(style.metrics.lineHeight);
          style.textColor = configuration->theme().breadcrumbs().text;
          // The metrics are copied into the function, so it stays valid wherever the style is
          // copied, and it measures with the same font paintEvent draws with.
          style.measure = [metrics = QFontMetricsF(style.font)](const QString& title) {
              return metrics.horizontalAdvance(title);
          };
          return style;
      }) {}

BreadcrumbsView::~BreadcrumbsView() {
    // The observer captures a bare this, so it must be gone before the view is.
    if (m_watchedMounts)
        m_watchedMounts->unobserve(m_mountsObserver);
}

void BreadcrumbsView::watchMounts() {
    const auto mounts = m_mounts ? m_mounts : EjectableMounts::system();
    // The same source keeps its one observer; registering again would overwrite the only stored id
    // and leave the older observer behind.
    if (mounts == m_watchedMounts)
        return;
    if (m_watchedMounts)
        m_watchedMounts->unobserve(m_mountsObserver);
    m_watchedMounts = mounts;
    m_mountsObserver = mounts->observe([this] {
        // Without a folder there is nothing to remake: the single piece from showRoot is never
        // ejectable.
        if (!m_file)
            return;
        m_chunks = makeChunks(*m_file);
        // The index pointed into the old list and could mark a different piece in the new one.
        m_pressedChunkIndex = -1;
        updateSize();
    });
}

double BreadcrumbsView::unmountIconSide(double lineHeight) {
    const double side = lineHeight - 2;
    // std::min would hand a NaN first argument straight back, hence the separate test. A line
    // height of 15 gives 13, one of 20 gives 16.
    return std::isnan(side) ? 16.0 : std::min(side, 16.0);
}

const BreadcrumbsView::Style& BreadcrumbsView::style() const {
    return m_style.get();
}

void BreadcrumbsView::setStyleOverride(std::optional<Style> style) {
    m_style.setOverride(std::move(style));
    updateSize();
}

void BreadcrumbsView::setFile(const File& file) {
    if (m_file && *m_file == file)
        return;
    m_file = file;
    watchMounts();
    m_chunks = makeChunks(file);
    m_pressedChunkIndex = -1;
    updateSize();
}

void BreadcrumbsView::showRoot() {
    m_file.reset();
    const auto& local = localFileSystem();
    m_chunks = {
        std::make_shared<BreadcrumbChunk>(BreadcrumbChunk{local->get(Path::root()), "/", 0, true, false})};
    updateSize();
}

// Counts the file system itself plus those it is nested in, ending at the one without a container
// file: 1 for a plain local folder, 2 inside an archive that lies in one.
int BreadcrumbsView::fileSystemDepth(FileSystem& fileSystem) {
    const auto parent = containerFile(fileSystem);
    return parent ? 1 + fileSystemDepth(*parent->fileSystem()) : 1;
}

// Walks from the innermost file system outwards and puts each level's pieces before those already
// collected. For the folder /docs inside /home/a.zip, level 1 yields "a.zip" and "docs" in colour
// 1, level 2 yields "/" and "home" in colour 0, and the result reads "/", "home", "a.zip", "docs".
// Colours count from the outside, so the outermost level has colour 0 at any depth.
std::vector<BreadcrumbsView::Chunk> BreadcrumbsView::makeChunks(const File& file) const {
    const int depth = fileSystemDepth(*file.fileSystem());
    const auto mounts = m_mounts ? m_mounts : EjectableMounts::system();
    std::vector<Chunk> result;
    File current = file;
    bool first = true;
    for (int level = 1;; ++level) {
        const auto& fileSystem = current.fileSystem();
        const File root = fileSystem->root();
        const auto parent = containerFile(*fileSystem);
        std::vector<std::string> components = current.path().components();
        // At an outer level the last component is the file the inner level shows as its root piece.
        if (!first && !components.empty())
            components.pop_back();
        const bool isLocal = fileSystem->isLocal();
        std::vector<Chunk> levelChunks;
        std::string pathText(1, '/');
        for (std::size_t k = 0; k < components.size(); ++k) {
            std::string name = components[k];
            // An inner root has no name of its own, so it takes that of the file containing the
            // file system.
            if (k == 0 && name == "/")
                name = parent ? parent->path().name() : "/";
            // The text already starts with the root slash, so a separator is due only from the
            // third component on: "/", "/home", "/home/user".
            if (k > 1)
                pathText += '/';
            if (k > 0)
                pathText += components[k];
            File pieceFile = fileSystem->get(Path::get(pathText));
            // Mount points are paths of the local file system; an equal path inside an archive
            // must not count as one.
            auto chunk = std::make_shared<BreadcrumbChunk>(BreadcrumbChunk{
                pieceFile, std::move(name), ((depth - level) % 3 + 3) % 3, pieceFile.hasPrefix(root),
                isLocal && mounts->isEjectableMountPoint(pathText)});
            levelChunks.push_back(std::move(chunk));
        }
        result.insert(result.begin(), levelChunks.begin(), levelChunks.end());
        if (!parent)
            break;
        current = *parent;
        first = false;
    }
    return result;
}

// Finds the piece by address, not by path. A piece from before a rebuild, such as one held by an
// open menu, is therefore not found and opens without a name to select.
std::optional<std::string> BreadcrumbsView::nameToSelect(const BreadcrumbChunk& chunk) const {
    const auto found = std::find_if(m_chunks.begin(), m_chunks.end(),
                                    [&](const Chunk& candidate) { return candidate.get() == &chunk; });
    if (found == m_chunks.end() || std::next(found) == m_chunks.end())
        return std::nullopt;
    const BreadcrumbChunk& next = **std::next(found);
    const auto& fileSystem = next.file.fileSystem();
    // In "/", "home", "a.zip", "docs", opening "home" meets the archive's root as the next piece;
    // its own path would give no entry of "home", so the container's name "a.zip" is used.
    if (!(next.file.path() == fileSystem->root().path()))
        return next.file.path().name();
    if (const auto parent = containerFile(*fileSystem))
        return parent->path().name();
    return std::nullopt;
}

std::vector<BreadcrumbsView::Slot> BreadcrumbsView::slotsFor(const Style& style) const {
    std::vector<Slot> result;
    double x = 0;
    for (const Chunk& chunk : m_chunks) {
        // Must measure the same visible form that paintEvent draws, or boxes and titles drift
        // apart.
        const double titleWidth = style.measure(text(platform::text::visibleName(chunk->name)));
        // With a 13 px icon and a 40 px title an ejectable piece is 55 wide, and its slot 75.
        const double width = chunk->isEjectableVolume ? style.iconSize + titleWidth + 2 : titleWidth;
        result.push_back({x, width});
        x += width + 2 * chunkPadding;
    }
    return result;
}

double BreadcrumbsView::layoutChunks() const {
    double width = 0;
    for (const Slot& slot : slotsFor(style()))
        width += slot.width + 2 * chunkPadding;
    return width;
}

int BreadcrumbsView::preferredWidth() const {
    // The fraction is cut off: slots of 60 and 70.5 give 135.5 and so 135.
    return static_cast<int>(layoutChunks() + chunkPadding * 0.5);
}

int BreadcrumbsView::preferredHeight() const {
    return static_cast<int>(std::ceil(style().metrics.lineHeight) + 8);
}

void BreadcrumbsView::updateSize() {
    // Measuring happens inside the callback, so it uses the pieces and style of that moment, not
    // those of the call.
    FontsReady::whenReady(this, [this] {
        setFixedSize(preferredWidth(), preferredHeight());
        update();
    });
}

void BreadcrumbsView::reloadConfiguration() {
    updateSize();
}

std::optional<BreadcrumbsView::Hit> BreadcrumbsView::chunkAt(double px) const {
    const Style& s = style();
    const auto slots = slotsFor(s);
    for (std::size_t i = 0; i < slots.size(); ++i) {
        const double x = slots[i].x;
        // Both ends are excluded, so a point exactly on the border of two slots hits neither.
        if (x < px && px < x + slots[i].width + 2 * chunkPadding) {
            // The zone reaches 2 px past the icon on both sides: in a slot at 0 with a 13 px icon
            // it runs from 8 to 25, while the icon covers 10 to 23.
            const bool onIcon =
                m_chunks[i]->isEjectableVolume && x + 8 <= px && px <= x + chunkPadding + s.iconSize + 2;
            return Hit{m_chunks[i], static_cast<int>(i), onIcon};
        }
    }
    return std::nullopt;
}

// A press only records what to shade; opening, ejecting and the menu wait for the release.
// Disabled pieces ignore the left button but still offer the menu.
void BreadcrumbsView::handleMouseEvent(const InputEvent& event) {
    if (event.kind != InputEventKind::mouseDown && event.kind != InputEventKind::mouseUp &&
        event.kind != InputEventKind::rightMouseUp)
        return;
    if (!QRectF(rect()).contains(event.position))
        return;
    // The view's bounds are already checked, so the full height of a slot counts as the piece.
    const auto hit = chunkAt(event.position.x());
    if (!hit)
        return;
    if (hit->chunk->isEnabled) {
        if (event.kind == InputEventKind::mouseDown) {
            m_pressedChunkIndex = hit->index;
            m_pressedUnmountIcon = hit->onIcon;
            update();
        } else if (event.kind == InputEventKind::mouseUp && hit->onIcon) {
            eject(*hit->chunk);
        } else if (event.kind == InputEventKind::mouseUp && m_delegate) {
            // Ctrl-click: Super-click belongs to the window manager.
            m_delegate->open(hit->chunk->file, nameToSelect(*hit->chunk),
                             event.modifiers.testFlag(Qt::ControlModifier));
        }
    }
    if (event.kind == InputEventKind::rightMouseUp)
        showContextMenu(hit->chunk, event.position);
}

void BreadcrumbsView::eject(const BreadcrumbChunk& chunk) {
    if (!m_delegate || !chunk.file.fileSystem()->isLocal())
        return;
    const auto ejector = VolumeEjector::installed();
    if (auto pane = m_delegate->paneForEject(); pane && ejector)
        ejector->ejectVolume(chunk.file.path(), std::move(pane), false);
}

void BreadcrumbsView::openChunk(const BreadcrumbChunk& chunk, bool newTab) {
    if (m_delegate)
        m_delegate->open(chunk.file, nameToSelect(chunk), newTab);
}

std::unique_ptr<QMenu> BreadcrumbsView::makeContextMenu(const Chunk& chunk) {
    auto menu = std::make_unique<QMenu>("Breadcrumbs");
    // The menu has no parent and may outlast the view, so its actions check a guarded pointer
    // before touching it.
    const QPointer<BreadcrumbsView> view(this);
    if (chunk->isEnabled) {
        menu->addAction("Open", [view, chunk] {
            if (view)
                view->openChunk(*chunk, false);
        });
        menu->addAction("Open in New Tab", [view, chunk] {
            if (view)
                view->openChunk(*chunk, true);
        });
        menu->addSeparator();
    }
    QAction* copyPath = menu->addAction("Copy Path", [view, chunk] {
        if (view)
            QGuiApplication::clipboard()->setText(text(locationPath(chunk->file)));
    });
    // As text a path that is not UTF-8, or holds a line break or another control, would read as another
    // file.
    const std::string path = locationPath(chunk->file);
    copyPath->setEnabled(platform::text::isValidUtf8(path) && !platform::text::hasInvisibleCharacters(path));
    if (chunk->file.fileSystem()->isLocal()) {
        menu->addAction("Add to Favorites", [view, chunk] {
            // Without a favorites service there is nothing to add to.
            if (view && view->m_delegate && view->m_favorites)
                view->m_favorites->addFavorite(chunk->name, chunk->file.path().rawValue());
        });
    }
    return menu;
}

void BreadcrumbsView::showContextMenu(const Chunk& chunk, const QPointF& point) {
    // popup returns at once, so the menu cannot stay with a local owner; it deletes itself on
    // closing instead.
    QMenu* menu = makeContextMenu(chunk).release();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(mapToGlobal(point.toPoint()));
}

void BreadcrumbsView::mouseEvent(QMouseEvent* event) {
    event->accept();
    const auto input = m_input.translate(*event);
    if (!input)
        return;
    // Cleared before the event is handled, because handleMouseEvent returns early for a release
    // outside the view and the shading would stay.
    if (input->kind == InputEventKind::mouseUp && m_pressedChunkIndex >= 0) {
        m_pressedChunkIndex = -1;
        m_pressedUnmountIcon = false;
        update();
    }
    handleMouseEvent(*input);
}

void BreadcrumbsView::mousePressEvent(QMouseEvent* event) {
    mouseEvent(event);
}

// Qt delivers the second press of a quick pair here instead of to mousePressEvent.
void BreadcrumbsView::mouseDoubleClickEvent(QMouseEvent* event) {
    mouseEvent(event);
}

void BreadcrumbsView::mouseReleaseEvent(QMouseEvent* event) {
    mouseEvent(event);
}

void BreadcrumbsView::paintEvent(QPaintEvent*) {
    const Theme::Breadcrumbs& colors = m_configuration->theme().breadcrumbs();
    const Style& s = style();
    const double H = height();
    const double cap = s.metrics.capHeight;
    // The baseline that centres capital letters: with H 24 and cap 10 it is 17, leaving 7 px above
    // and below.
    const double b = cap + (H - cap) * 0.5;
    const bool dark = ThemeAppearances::hasDarkAppearance(*this);
    const auto shade = [dark](const QColor& color) {
        return dark ? highlightWithLevel(color, 0.1) : shadowWithLevel(color, 0.1);
    };

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(s.font);
    const auto slots = slotsFor(s);
    for (std::size_t i = 0; i < m_chunks.size(); ++i) {
        const BreadcrumbChunk& chunk = *m_chunks[i];
        const double x = slots[i].x;
        const double w = slots[i].width;
        // The chevron straddles the border to the next slot, so the last piece has none.
        if (i + 1 < m_chunks.size()) {
            const double sx = x + w + 2 * chunkPadding - 0.5;
            painter.setPen(QPen(colors.separator, 1.0));
            painter.setBrush(Qt::NoBrush);
            painter.drawPolyline(QPolygonF({QPointF(sx - 1, b - 1 - cap * 2 / 3),
                                            QPointF(sx + 2, b - 1 - cap / 3), QPointF(sx - 1, b - 1)}));
        }
        QColor fill = chunk.color == 1 ? colors.color2 : chunk.color == 2 ? colors.color3 : colors.color1;
        const bool pressed = static_cast<int>(i) == m_pressedChunkIndex;
        QPainterPath box;
        // The box reaches 3 px past the content on each side, which leaves 7 px to the slot's edge
        // and 14 px between neighbouring boxes.
        box.addRoundedRect(QRectF(x + chunkPadding, b - cap, w, cap).adjusted(-3, -4, 3, 4), 4, 4);
        // A press on the eject icon shades only the icon's own box below, showing which of the two
        // actions the release will take.
        painter.fillPath(box,
                         pressed && (!chunk.isEjectableVolume || !m_pressedUnmountIcon) ? shade(fill) : fill);
        if (chunk.isEjectableVolume) {
            if (pressed && m_pressedUnmountIcon) {
                QPainterPath iconBox;
                iconBox.addRoundedRect(QRectF(x + 12, b - cap, s.iconSize - 4, cap).adjusted(-3, -2, 3, 2), 4,
                                       4);
                painter.fillPath(iconBox, shade(fill));
            }
            const QRectF iconRect(x + chunkPadding, (H - s.iconSize) * 0.5, s.iconSize, s.iconSize);
            Images::tint(ejectIcon(), dark ? Qt::white : Qt::black).paint(&painter, iconRect.toAlignedRect());
        }
        const double titleX = x + chunkPadding + (chunk.isEjectableVolume ? s.iconSize + 2 : 0);
        painter.setPen(chunk.isEnabled ? s.textColor : dimmed(s.textColor));
        painter.drawText(QPointF(titleX, b), text(platform::text::visibleName(chunk.name)));
    }
}

} // namespace tovra
