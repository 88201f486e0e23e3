#pragma once

#include "Tovra/ListView/AbstractMultiColumnDisplayMode.h"
#include "Tovra/ListView/IconPixmapCache.h"
#include "Tovra/ListView/PaneState.h"
#include "Tovra/tests/ListModelFixtures.h"
#include "TovraApi/Theme/Theme.h"
#include "TovraApi/UI/MutableListModel.h"

#include <set>
#include <vector>

namespace tovra::test {

// Rows in memory: an optional go-up row, then files whose raw index is their position among the files.
class RowsModel final : public MutableListModel {
public:
    std::vector<ListModelItem> items;
    // Only shifts rawIndex(); it adds no row. A test that wants a go-up row also puts one into
    // items[0].
    bool hasUpRow = false;
    std::int64_t current = -1;
    std::set<std::int64_t> selected;

    std::optional<FileInfo> folderInfo() const override { return std::nullopt; }
    std::int64_t count() const override { return static_cast<std::int64_t>(items.size()); }
    // at() throws for an index outside the list; a negative one becomes a huge unsigned value and
    // throws too.
    ListModelItem item(std::int64_t index) const override {
        return items.at(static_cast<std::size_t>(index));
    }
    std::int64_t currentIndex() const override { return current; }
    void setCurrentIndex(std::int64_t index) override { current = index; }
    bool isSelected(std::int64_t index) const override { return selected.contains(index); }
    // The lazy state is addressed by raw index. With a go-up row, row 3 is raw index 2 and the
    // go-up row itself gives -1, which must not be used to look up a state.
    std::int64_t rawIndex(std::int64_t index) const override { return hasUpRow ? index - 1 : index; }
    MutableQuickSelectState& mutableQuickSelect() override { return m_quickSelect; }

    // count file rows named "file<i>.txt", with sizes and modification dates.
    void fill(std::int64_t count, const EntryMaker& entries = {}) {
        items.clear();
        items.reserve(static_cast<std::size_t>(count));
        for (std::int64_t i = 0; i < count; ++i) {
            FileInfo info = entries.file("file" + std::to_string(i) + ".txt", i * 1000);
            // Sizes and dates grow with the index, so no two rows share them: file2.txt has 2000
            // bytes and a date two seconds after that of file0.txt.
            info.dateModified = 1'700'000'000 + i;
            items.push_back(ListModelItem::file(std::move(info)));
        }
    }

private:
    // The matcher is built from the query at each call, so a changed query takes effect at the
    // next draw.
    class QuickSelect final : public MutableQuickSelectState {
    public:
        std::string query() const override { return m_query; }
        Matcher matcher() const override { return prefixMatcher(m_query); }
        void setQuery(std::string query) override { m_query = std::move(query); }

    private:
        std::string m_query;
    } m_quickSelect;
};

// Lazy row data set by the test; requests are recorded, never loaded.
class RecordingLazyManager final : public LazyPaneStateManager {
public:
    LazyPaneStateImpl state;
    std::vector<std::vector<std::int64_t>> requests; // the raw indexes of each request

    const LazyPaneStateImpl& mutableState() const override { return state; }
    void resetState(std::size_t count) override { state = LazyPaneStateImpl(count); }
    // Keeps the raw index of each row, in the order asked for, as one entry per call, so a test
    // can check both how many requests were made and what they held. The state passed in is
    // ignored.
    void requestItemState(std::vector<Row> rows, LazyPaneStateImpl) override {
        std::vector<std::int64_t> raw;
        for (const auto& row : rows)
            raw.push_back(row.first);
        requests.push_back(std::move(raw));
    }
};

class FakePaneState final : public PaneState {
public:
    // Never null, because model() and lazyState() dereference these without a check.
    std::shared_ptr<RowsModel> rows = std::make_shared<RowsModel>();
    std::shared_ptr<RecordingLazyManager> lazy = std::make_shared<RecordingLazyManager>();
    std::vector<std::shared_ptr<TableColumnState>> cellColumns;
    std::shared_ptr<DisplayModeFactory> factory;

    MutableListModel& model() const override { return *rows; }
    const std::shared_ptr<DisplayModeFactory>& displayModeFactory() const override { return factory; }
    void setDisplayModeFactory(std::shared_ptr<DisplayModeFactory> f) override { factory = std::move(f); }
    const std::vector<std::shared_ptr<TableColumnState>>& columns() const override { return cellColumns; }
    void setColumns(std::vector<std::shared_ptr<TableColumnState>> c) override { cellColumns = std::move(c); }
    LazyPaneStateManager& lazyState() const override { return *lazy; }
};

// The default height of 180 holds ten rows of 18 pixels, the row height the display mode tests get
// with icons on.
class FakeListView final : public DisplayModeListViewDataProvider {
public:
    bool windowKey = true;
    QSizeF viewport{500, 180};
    bool focused = true;
    std::int64_t dropTarget = -1;

    bool isWindowKey() const override { return windowKey; }
    QSizeF viewportSize() const override { return viewport; }
    bool isFocused() const override { return focused; }
    std::int64_t dragDropTargetIndex() const override { return dropTarget; }
};

// Runs every item at once, on the calling thread.
class ImmediateQueue final : public platform::DispatchQueue {
public:
    // The item has finished when async() returns, so a callback can run inside the call that
    // started the load.
    void async(platform::WorkItem item) override { item(); }
    std::string label() const override { return "immediate"; }
};

// Icons as plain squares: theme names of colours ("red", "green" …; the link emblem is black), 16 × 16;
// image files named by their size ("/32x32.png"), read at once.
inline IconPixmapCache::Environment squareIcons() {
    // Static because the returned environment keeps its address, which has to stay valid for as
    // long as a cache uses it.
    static ImmediateQueue queue;
    return {
        [](const std::string& path) {
            int width = 0, height = 0;
            // Both numbers must be read: "/32x32.png" gives a 32 × 32 image, any other form a null
            // one, which stands for a file that cannot be read.
            if (std::sscanf(path.c_str(), "/%dx%d.png", &width, &height) != 2)
                return QImage();
            QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::magenta);
            return image;
        },
        [](const QString& name) {
            const QColor colour(name == "emblem-symbolic-link" ? QStringLiteral("black") : name);
            // A name that is no colour gives a null icon, as for a theme that lacks it. Other
            // emblems and names such as "no-such-colour" end here.
            if (!colour.isValid())
                return QIcon();
            QPixmap pixmap(64, 64);
            pixmap.fill(colour);
            return QIcon(pixmap);
        },
        &queue,
        &queue,
    };
}

} // namespace tovra::test
