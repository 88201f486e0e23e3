/*
 * Covers four small parts of the user interface: filtering names by a typed query, tinting and
 * registering icons, finding a widget in a tree, and closing a window with Escape. The filter test
 * supplies its own matcher and checks what the shared state class makes of it. The others use real
 * Qt objects, without an event loop, and therefore need the QApplication of the test process.
 * Icons are registered process-wide, so the test that adds one also removes it.
 */
#include "TovraApi/UI/CancellableWindow.h"
#include "TovraApi/UI/FindView.h"
#include "TovraApi/UI/Images.h"
#include "TovraApi/UI/ListModelItem.h"
#include "TovraApi/UI/QuickSelectState.h"
#include "TovraApi/tests/ActionTestSupport.h"
#include "TovraApi/tests/support/TestFileSystem.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <gtest/gtest.h>

namespace tovra {
namespace {

// Matches names that contain the query.
class SubstringQuickSelect final : public MutableQuickSelectState {
public:
    std::string query() const override { return m_query; }
    // An empty query gives an empty matcher, which makes the state inactive, and then every item
    // matches, the go-up row included.
    Matcher matcher() const override {
        if (m_query.empty())
            return {};
        // The query is copied into the matcher, which therefore stays valid after setQuery or
        // after the state is gone.
        return [query = m_query](std::string_view name) -> std::optional<MatchRange> {
            const auto position = name.find(query);
            if (position == std::string_view::npos)
                return std::nullopt;
            // Start and length count bytes of the name: "rep" in "report.txt" gives 0 and 3.
            return MatchRange{position, query.size()};
        };
    }
    void setQuery(std::string query) override { m_query = std::move(query); }

private:
    std::string m_query;
};

TEST(QuickSelectTest, MatchesFollowTheMatcher) {
    const auto fs = test::TestFileSystem::make();
    const FileInfo report(fs->file("/docs/report.txt"));
    const FileInfo photo(fs->file("/docs/photo.jpg"));
    const ListModelItem up = ListModelItem::up(FileInfo(fs->file("/")));

    SubstringQuickSelect state;
    EXPECT_FALSE(state.isActive());
    EXPECT_FALSE(state.hasMatcher());
    EXPECT_TRUE(state.matches(report));
    EXPECT_TRUE(state.matches(up));

    state.setQuery("rep");
    EXPECT_TRUE(state.isActive());
    EXPECT_TRUE(state.matches(report));
    EXPECT_TRUE(state.matches(ListModelItem::file(report)));
    EXPECT_FALSE(state.matches(photo));
    // While a query is active the go-up row is never a match here, unlike in the inactive state
    // above.
    EXPECT_FALSE(state.matches(up));
    // The name is the path's last component, not the folder.
    state.setQuery("docs");
    EXPECT_FALSE(state.matches(report));

    state.modifyQuery([](std::string& query) { query += "x"; });
    EXPECT_EQ(state.query(), "docsx");
}

QIcon maskIcon() {
    QPixmap pixmap(8, 8);
    pixmap.fill(Qt::transparent);
    {
        // The painter lives in its own block so that painting has ended before the icon takes the
        // pixmap. Only the left half is filled, which lets the test tell shape from background.
        QPainter painter(&pixmap);
        painter.fillRect(0, 0, 4, 8, Qt::black);
    }
    QIcon icon(pixmap);
    icon.setIsMask(true);
    return icon;
}

TEST(ImagesTest, TintAndSize) {
    QPixmap plainPixmap(8, 8);
    plainPixmap.fill(Qt::green);
    const QIcon plain(plainPixmap);
    // An icon that is not a mask keeps its own colours and comes back as it was; equal cache keys
    // show that nothing was redrawn.
    EXPECT_EQ(Images::tint(plain, Qt::red).cacheKey(), plain.cacheKey());

    const QIcon tinted = Images::tint(maskIcon(), QColor(30, 151, 255));
    EXPECT_NE(tinted.cacheKey(), maskIcon().cacheKey());
    // The colour is now part of the picture. Were it still a mask, it could be recoloured when
    // drawn.
    EXPECT_FALSE(tinted.isMask());
    const QImage image = tinted.pixmap(QSize(8, 8)).toImage();
    EXPECT_EQ(image.size(), QSize(8, 8));
    // Column 1 lies in the filled half and takes the tint; column 6 lies in the clear half and
    // must stay transparent.
    EXPECT_EQ(image.pixelColor(1, 1), QColor(30, 151, 255));
    EXPECT_EQ(image.pixelColor(6, 1).alpha(), 0);

    // A pixmap that already has the wanted size is handed back without a new drawing.
    EXPECT_EQ(Images::asImage(plainPixmap, QSize(8, 8)).cacheKey(), plainPixmap.cacheKey());
    EXPECT_EQ(Images::asImage(plainPixmap, QSize(4, 4)).size(), QSize(4, 4));
}

TEST(ImagesTest, TouchBarIconsAreOptional) {
    const test::TestAction copy("core.copy", "Copy");
    const test::TestAction paste("core.paste", "Paste");
    Images::setImage("TouchBar_core.copy", maskIcon());
    EXPECT_TRUE(copy.touchBarIcon());
    EXPECT_FALSE(paste.touchBarIcon());
    const auto alternate = Images::alternateTouchBarIcon(copy);
    ASSERT_TRUE(alternate);
    EXPECT_FALSE(alternate->isMask());
    EXPECT_FALSE(Images::alternateTouchBarIcon(paste));
    EXPECT_TRUE(Images::touchBarIcon("core.copy"));
    // Registering a null icon removes the entry, so the lookup gives nothing again and later tests
    // do not find it.
    Images::setImage("TouchBar_core.copy", QIcon());
    EXPECT_FALSE(copy.touchBarIcon());
}

TEST(ViewLookupTest, DepthFirstPreOrder) {
    QWidget root;
    root.setObjectName("target");
    // The tree is built so that the search order shows: the label three levels down comes before
    // the label directly under the root, which a search level by level would find first.
    auto* first = new QWidget(&root);
    auto* nested = new QWidget(first);
    auto* deep = new QLabel(nested);
    deep->setObjectName("target");
    auto* laterSibling = new QLabel(&root);
    laterSibling->setObjectName("target");
    auto* button = new QPushButton(&root);

    // The search begins with the root itself. The label search with the same name passes over it,
    // because the root is not a QLabel.
    EXPECT_EQ(findView<QWidget>(&root, "target"), &root);
    EXPECT_EQ(findView<QLabel>(&root, "target"), deep);
    // The button exists but does not have this name; type and name must both fit.
    EXPECT_EQ(findView<QPushButton>(&root, "target"), nullptr);
    EXPECT_EQ(findView<QPushButton>(&root), button);
    EXPECT_EQ(findView<QLabel>(&root), deep);
    EXPECT_EQ(findView<QLabel>(nullptr), nullptr);
}

TEST(ViewLookupTest, EscapeClosesACancellableWindow) {
    CancellableWindow window;
    window.show();
    ASSERT_TRUE(window.isVisible());
    QKeyEvent letter(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    // sendEvent delivers the key before it returns, so visibility can be checked at once. The
    // letter shows that not just any key closes the window.
    QApplication::sendEvent(&window, &letter);
    EXPECT_TRUE(window.isVisible());
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&window, &escape);
    EXPECT_FALSE(window.isVisible());
}

} // namespace
} // namespace tovra
