/*
 * Checks how icons become pixmaps of a given size and device pixel ratio. Theme icons are drawn at
 * once and kept, while image files are read on a background queue and announced on the main queue,
 * with a null pixmap until then. Most tests hold the queues and supply a fake theme and reader, so
 * they can count look-ups and stop between two stages. The others use the shipped icons, their
 * engine and the standard file reader.
 */
#include "Tovra/ListView/IconPixmapCache.h"

#include "Platform/Dispatch/DispatchQueue.h"
#include "Tovra/tests/TempFolder.h"
#include "Tovra/tests/WidgetApplication.h"

#include <QBuffer>
#include <QPainter>
#include <cstring>
#include <deque>
#include <gtest/gtest.h>
#include <link.h>
#include <thread>

namespace tovra {
namespace {

// Holds its items until the test runs them.
class HeldQueue final : public platform::DispatchQueue {
public:
    void async(platform::WorkItem item) override { m_items.push_back(std::move(item)); }
    std::string label() const override { return "held"; }
    std::size_t runAll() {
        std::size_t count = 0;
        // Tests for emptiness on each turn, so work queued by a running item is run and counted
        // too. The item is taken off the queue before it runs, which lets it call async() safely
        // for the iterator-free loop.
        while (!m_items.empty()) {
            auto item = std::move(m_items.front());
            m_items.pop_front();
            item();
            ++count;
        }
        return count;
    }

private:
    std::deque<platform::WorkItem> m_items;
};

// One solid colour, so a single pixel tells which source a pixmap was drawn from.
QImage filled(int width, int height, QColor colour) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    return image;
}

struct CacheFixture {
    HeldQueue background, main;
    int themeLookups = 0;
    std::vector<std::string> reads;

    // The callbacks and queue pointers refer to this fixture, so it has to be declared before the
    // cache and outlive it.
    IconPixmapCache::Environment environment() {
        return {
            [this](const std::string& path) {
                reads.push_back(path);
                // Any other path gives a null image, which stands for a file that can't be read.
                return path == "/icons/badge.png" ? filled(32, 24, Qt::blue) : QImage();
            },
            [this](const QString& name) {
                ++themeLookups;
                return name == "folder" ? QIcon(QPixmap::fromImage(filled(64, 64, Qt::red))) : QIcon();
            },
            &background,
            &main,
        };
    }
};

TEST(IconPixmapCacheTest, ThemeIconsAreLookedUpOncePerNameAndKeptPerSizeAndRatio) {
    const test::WidgetApplication app;
    CacheFixture fixture;
    IconPixmapCache cache(fixture.environment());
    const Icon folder = Icon::themeName("folder");

    const QPixmap one = cache.pixmap(folder, {16, 16}, 1);
    const QPixmap two = cache.pixmap(folder, {16, 16}, 2);
    EXPECT_EQ(one.size(), QSize(16, 16));
    // The size asked for is in logical units: 16 × 16 at ratio 2 makes 32 × 32 pixels.
    EXPECT_EQ(two.size(), QSize(32, 32));
    EXPECT_EQ(two.devicePixelRatio(), 2);
    EXPECT_EQ(two.toImage().pixelColor(5, 5), QColor(Qt::red));
    // Equal cache keys mean the same pixmap data, so this one was kept and not drawn again.
    EXPECT_EQ(cache.pixmap(folder, {16, 16}, 1).cacheKey(), one.cacheKey());
    EXPECT_EQ(cache.pixmapCount(), 2u);
    EXPECT_EQ(cache.naturalSize(folder), QSizeF(16, 16));
    EXPECT_EQ(fixture.themeLookups, 1);

    const Icon missing = Icon::themeName("no-such-icon");
    EXPECT_TRUE(cache.pixmap(missing, {16, 16}, 1).isNull());
    EXPECT_EQ(cache.naturalSize(missing), std::nullopt);
    // A size with no width gives a null pixmap even for an icon that exists.
    EXPECT_TRUE(cache.pixmap(folder, {0, 16}, 1).isNull());
    EXPECT_TRUE(fixture.reads.empty());
}

// Without an icon theme, folders and files of every kind still draw the application's own icons.
TEST(IconPixmapCacheTest, ShippedIconsStandInForFoldersAndFileKinds) {
    const test::WidgetApplication app;
    struct Case {
        const char* name;
        const char* resource; // none: no shipped icon
    };
    const Case cases[] = {
        {"folder", ":/tovra/icons/folder.svg"},
        {"folder-documents", ":/tovra/icons/folder.svg"},
        {"text-x-generic", ":/tovra/icons/document.svg"},
        {"image-x-generic", ":/tovra/icons/document.svg"},
        {"x-office-spreadsheet", ":/tovra/icons/document.svg"},
        {"emblem-symbolic-link", nullptr},
        {"folderish", nullptr},
    };
    for (const auto& c : cases) {
        const QIcon icon = IconPixmapCache::shippedIcon(c.name);
        EXPECT_EQ(icon.isNull(), c.resource == nullptr) << c.name;
        if (!c.resource)
            continue;
        const QImage drawn = icon.pixmap(16, 16).toImage();
        EXPECT_EQ(drawn, QIcon(c.resource).pixmap(16, 16).toImage()) << c.name;
        // Two blank images would also be equal above, so one pixel has to show that something was
        // drawn.
        EXPECT_GT(drawn.pixelColor(8, 10).alpha(), 0) << c.name << ": the resource draws";
    }
}

bool isLoaded(const char* library) {
    const auto matches = [](dl_phdr_info* info, std::size_t, void* name) -> int {
        return info->dlpi_name && std::strstr(info->dlpi_name, static_cast<const char*>(name));
    };
    // The walk stops at the first library for which the callback returns non-zero and hands that
    // value back, so 0 means that no loaded name contains the text. The cast only fits the void
    // pointer parameter; the callback does not write through it.
    return dl_iterate_phdr(matches, const_cast<char*>(library)) != 0;
}

TEST(IconPixmapCacheTest, TheShippedIconEngineLoadsOnTheQueueGiven) {
    const test::WidgetApplication app;
    HeldQueue queue;
    IconPixmapCache::loadShippedIconEngine(queue);
    // Off the main thread, as on the global pool.
    std::size_t ran = 0;
    // join() returns after the thread has ended, so ran can be read without a race.
    std::thread([&] { ran = queue.runAll(); }).join();
    EXPECT_EQ(ran, 1u) << "the work waits for the queue";
    // Checked before an icon is drawn below, because drawing could load the engine by itself and
    // hide a missing load.
    EXPECT_TRUE(isLoaded("qsvgicon"));
    EXPECT_FALSE(IconPixmapCache::shippedIcon("folder").pixmap(16, 16).isNull());
}

TEST(IconPixmapCacheTest, ImageFilesAreReadInTheBackgroundOnceAndAnnounced) {
    const test::WidgetApplication app;
    CacheFixture fixture;
    IconPixmapCache cache(fixture.environment());
    int announced = 0;
    const auto listener = cache.addImageListener([&] { ++announced; });
    const Icon badge = Icon::imagePath("/icons/badge.png");
    const Icon broken = Icon::imagePath("/icons/broken.png");

    EXPECT_TRUE(cache.pixmap(badge, {16, 16}, 1).isNull());
    EXPECT_EQ(cache.naturalSize(badge), std::nullopt);
    EXPECT_TRUE(cache.pixmap(broken, {16, 16}, 1).isNull());
    // Three questions about two files were asked above, and the two about the badge share one
    // read.
    EXPECT_EQ(fixture.background.runAll(), 2u); // one read per file however often it is asked for
    EXPECT_EQ(announced, 0);
    EXPECT_EQ(fixture.main.runAll(), 2u);
    // The unreadable file is announced as well, so listeners hear that its read has ended.
    EXPECT_EQ(announced, 2);

    EXPECT_EQ(cache.naturalSize(badge), QSizeF(32, 24));
    // The box is 32 × 32 pixels at ratio 2, and the 32 × 24 image fits it without scaling.
    const QPixmap pixmap = cache.pixmap(badge, {16, 16}, 2);
    EXPECT_EQ(pixmap.size(), QSize(32, 24)); // aspect ratio kept inside 32 × 32 pixels
    EXPECT_EQ(pixmap.toImage().pixelColor(3, 3), QColor(Qt::blue));
    EXPECT_TRUE(cache.pixmap(broken, {16, 16}, 1).isNull());
    EXPECT_EQ(cache.naturalSize(broken), std::nullopt);
    // Asking again for the broken file starts no new read; the failure is remembered.
    EXPECT_EQ(fixture.reads.size(), 2u);
    EXPECT_EQ(fixture.background.runAll(), 0u);

    // The read queued after this still runs through both queues, but the count stays at 2.
    listener->dispose();
    cache.pixmap(Icon::imagePath("/icons/other.png"), {16, 16}, 1);
    fixture.background.runAll();
    fixture.main.runAll();
    EXPECT_EQ(announced, 2);
}

TEST(IconPixmapCacheTest, ReadFinishingAfterTheCacheIsGoneIsDropped) {
    const test::WidgetApplication app;
    CacheFixture fixture;
    {
        IconPixmapCache cache(fixture.environment());
        cache.pixmap(Icon::imagePath("/icons/badge.png"), {16, 16}, 1);
        // Leaves the result waiting on the main queue while the block destroys the cache.
        fixture.background.runAll();
    }
    // The item still runs, so it has to notice that its cache is gone and must not reach into it.
    EXPECT_EQ(fixture.main.runAll(), 1u);
}

TEST(IconPixmapCacheTest, StandardReaderOpensNamesThatAreNotUtf8) {
    const test::WidgetApplication app;
    const test::TempFolder temp;
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(filled(5, 3, Qt::green).save(&buffer, "PNG"));
    const auto read = IconPixmapCache::standardEnvironment().readImage;

    // The byte 0xff never occurs in valid UTF-8, so the name would be damaged by a conversion to
    // text and back, and the file would not be found.
    const QImage image = read(temp.write("badge\xff.png", png.toStdString()));
    EXPECT_EQ(image.size(), QSize(5, 3));
    EXPECT_EQ(image.pixelColor(1, 1), QColor(Qt::green));
    EXPECT_TRUE(read(temp / "missing\xff.png").isNull());
    // A file that exists but holds no picture gives a null image, just as a missing one does.
    EXPECT_TRUE(read(temp.write("text\xff.png", "not a picture")).isNull());
}

} // namespace
} // namespace tovra
