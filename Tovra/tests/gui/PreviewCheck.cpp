// The preview window in the built program, as root and as an ordinary user: it follows the row under the
// cursor when the file it showed is deleted from outside (the cursor then stays at the same row number),
// and a file that cannot be read (mode 0000, for a user who cannot read it) and a FIFO are drawn apart
// from an empty file. A file changed from outside shows its new content without the cursor leaving it.
#include "GuiCheck.h"
#include "Tovra/tests/TempFolder.h"

#include <QImage>
#include <QProcess>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <signal.h>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace tovra::gui {
namespace {

namespace fs = std::filesystem;

TEST(PreviewCheck, FollowsADeletedRowAndTellsUnreadableFilesAndFifosFromEmptyOnes) {
    test::TempFolder root;
    const std::string folder = root / "home";
    root.write("home/a-empty.txt", "");
    root.write("home/b-gonesoon.txt", "bye for now");
    root.write("home/c-locked.txt", "secret words");
    root.write("home/d-next.txt", "the next file");
    ASSERT_EQ(::mkfifo((folder + "/e-pipe").c_str(), 0600), 0);
    fs::permissions(folder + "/c-locked.txt", fs::perms::none);
    const std::shared_ptr<void> unlock(nullptr, [&](void*) {
        std::error_code ignored;
        fs::permissions(folder + "/c-locked.txt", fs::perms::owner_all, ignored);
    });
    // Root reads a 0000 file; an ordinary user does not.
    const bool lockedReadable = ::access((folder + "/c-locked.txt").c_str(), R_OK) == 0;
    addListingProbe(root.path());
    fs::create_directories(root / "run");
    fs::permissions(root / "run", fs::perms::owner_all);

    Program program;
    const QString window = startAndFocusProgram(
        program, programEnvironment(QString::fromStdString(root.path())), QString::fromStdString(folder));
    ASSERT_FALSE(window.isEmpty());
    ASSERT_TRUE(waitFor([&] { return listed(root.path(), folder).size() == 6; }))
        << listed(root.path(), folder).join(", ").toStdString()
        << saveScreenshot("preview-listing.png").toStdString();
    // The cursor to the row named name, counted from the top.
    const auto goTo = [&](const QString& name) {
        const auto index = listed(root.path(), folder).indexOf(name);
        if (index < 0 || !pressKey("Home"))
            return false;
        for (qsizetype i = 0; i < index; ++i)
            if (!pressKey("Down"))
                return false;
        return true;
    };

    ASSERT_TRUE(goTo("b-gonesoon.txt"));
    ASSERT_TRUE(pressKey("F3"));
    QString preview;
    ASSERT_TRUE(waitFor([&] {
        preview = visibleWindowNamed("Preview");
        return !preview.isEmpty();
    })) << "no Preview window";
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", window}));
    // What the preview window shows once it has drawn the row's file.
    const auto shown = [&](const QImage& before) {
        windowAreaSettles(preview, {}, before);
        return windowImage(preview);
    };
    const QImage gone = shown({});
    saveScreenshot("preview-before-delete.png");

    // Deleted from outside: the list drops the row, the cursor stays at its row number, on c-locked.txt,
    // and the preview shows that file.
    fs::remove(folder + "/b-gonesoon.txt");
    ASSERT_TRUE(awaitFileEvents([&] { return !listed(root.path(), folder).contains("b-gonesoon.txt"); }));
    const QImage afterDelete = shown(gone);
    saveScreenshot("preview-after-delete.png");
    EXPECT_NE(afterDelete, gone) << "the preview still shows the deleted file";

    // The empty file, the unreadable one and the FIFO look different from each other.
    ASSERT_TRUE(goTo("a-empty.txt"));
    const QImage empty = shown(afterDelete);
    saveScreenshot("preview-empty.png");
    ASSERT_TRUE(goTo("c-locked.txt"));
    const QImage locked = shown(empty);
    saveScreenshot(lockedReadable ? "preview-locked-read-by-root.png" : "preview-locked.png");
    ASSERT_TRUE(goTo("e-pipe"));
    const QImage pipe = shown(locked);
    saveScreenshot("preview-fifo.png");
    // Each also differs in the name drawn at the top: the body below it tells what the file is.
    const auto body = [](const QImage& image) {
        return image.copy(0, 30, image.width(), image.height() - 30);
    };
    const QImage blank = body(empty);
    EXPECT_NE(body(locked), blank) << (lockedReadable ? "the readable 0000 file shows no content"
                                                      : "the unreadable file shows as an empty one");
    EXPECT_NE(body(pipe), blank) << "the FIFO is not named";
    EXPECT_NE(body(pipe), body(locked));

    ASSERT_TRUE(program.endsOnSignal(SIGTERM));
}

// The preview follows the file, not only the row: text.txt written over from outside shows its new
// content, as a picture drawn anew does, without leaving the row.
TEST(PreviewCheck, ShowsAFilesNewContentWhenItChanges) {
    test::TempFolder root;
    const std::string folder = root / "home";
    root.write("home/picture.png", "");
    root.write("home/text.txt", "FIRST VERSION\n");
    const auto drawPicture = [&](Qt::GlobalColor colour) {
        QImage picture(60, 40, QImage::Format_RGB32);
        picture.fill(colour);
        return picture.save(QString::fromStdString(folder + "/picture.png"));
    };
    ASSERT_TRUE(drawPicture(Qt::red));
    addListingProbe(root.path());
    fs::create_directories(root / "run");
    fs::permissions(root / "run", fs::perms::owner_all);

    Program program;
    const QString window = startAndFocusProgram(
        program, programEnvironment(QString::fromStdString(root.path())), QString::fromStdString(folder));
    ASSERT_FALSE(window.isEmpty());
    ASSERT_TRUE(waitFor([&] { return listed(root.path(), folder).size() == 3; }))
        << saveScreenshot("preview-change-listing.png").toStdString();
    const auto goTo = [&](const QString& name) {
        const auto index = listed(root.path(), folder).indexOf(name);
        if (index < 0 || !pressKey("Home"))
            return false;
        for (qsizetype i = 0; i < index; ++i)
            if (!pressKey("Down"))
                return false;
        return true;
    };
    ASSERT_TRUE(goTo("text.txt"));
    ASSERT_TRUE(pressKey("F3"));
    QString preview;
    ASSERT_TRUE(waitFor([&] {
        preview = visibleWindowNamed("Preview");
        return !preview.isEmpty();
    })) << "no Preview window";
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", window}));
    const auto shown = [&](const QImage& before) {
        windowAreaSettles(preview, {}, before);
        return windowImage(preview);
    };
    shown({});
    saveScreenshot("preview-change-first.png");

    struct Case {
        const char* name;
        QString row;
        std::function<bool()> change;
    };
    const Case cases[] = {
        {"text", "text.txt", [&] { return !root.write("home/text.txt", "THIRD VERSION, LONGER\n").empty(); }},
        {"picture", "picture.png", [&] { return drawPicture(Qt::blue); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(goTo(c.row));
        const QImage old = shown({});
        ASSERT_TRUE(c.change());
        // The row takes the file's new size; the preview its new content.
        const bool changed = windowAreaSettles(preview, {}, old);
        saveScreenshot(QStringLiteral("preview-change-%1.png").arg(c.name));
        EXPECT_TRUE(changed) << "the preview still shows the old content";
    }

    ASSERT_TRUE(program.endsOnSignal(SIGTERM));
}

} // namespace
} // namespace tovra::gui
