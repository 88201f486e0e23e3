// Quitting while a large folder is still loading keeps that tab's place: the next start shows the folder.
#include "GuiCheck.h"
#include "Tovra/tests/TempFolder.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

namespace tovra::gui {
namespace {

// Starts the program twice over one temporary root, so that the second run reads what the first
// one saved. A home subfolder with 100000 empty files makes the first listing long, and SIGTERM
// comes right after the window appears. The check then reads the left tab's path from the JSON
// store and waits for the second run's window title to end with that folder.
TEST(LoadingPlaceCheck, QuittingWhileAHundredThousandFilesLoadKeepsTheFolder) {
    test::TempFolder root;
    // The second run is observed from outside through its window title, so the title has to carry
    // the current path.
    root.write("config/org.dovel.tovra/conf.nodra", "behavior {\n    setCurrentPathAsWindowTitle: true\n}\n");
    const std::string big = root / "home/big";
    std::filesystem::create_directories(big);
    for (int i = 0; i < 100000; ++i) {
        const int file =
            ::open((big + "/file-" + std::to_string(i)).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        ASSERT_GE(file, 0);
        ::close(file);
    }
    std::filesystem::create_directories(root / "run");
    std::filesystem::permissions(root / "run", std::filesystem::perms::owner_all);
    const auto environment = programEnvironment(QString::fromStdString(root.path()));
    const QString home = QString::fromStdString(root / "home");

    // Opened with the folder, and ended as soon as its window shows.
    Program first;
    ASSERT_TRUE(startProgram(first, environment, home, {QString::fromStdString(big)}));
    // Only the window is awaited, not the rows: waiting for the listing would let the load finish
    // first.
    ASSERT_FALSE(processWindow(first).isEmpty());
    ASSERT_TRUE(first.endsOnSignal(SIGTERM));

    QFile store(QString::fromStdString(root / "state/org.dovel.tovra/defaults.json"));
    ASSERT_TRUE(store.open(QIODevice::ReadOnly));
    const auto windows =
        QJsonDocument::fromJson(store.readAll()).object().value("core.windowConfiguration").toArray();
    ASSERT_EQ(windows.size(), 1);
    const auto left = windows.at(0).toObject().value("panes").toObject().value("left").toArray();
    ASSERT_EQ(left.size(), 1);
    EXPECT_EQ(left.at(0).toObject().value("filePath").toString().toStdString(), big);

    // The next start opens the tab there.
    Program second;
    // No folder argument this time, so "big" in the title has to come from the saved state.
    ASSERT_TRUE(startProgram(second, environment, home));
    const QString window = processWindow(second);
    ASSERT_FALSE(window.isEmpty());
    QString title;
    EXPECT_TRUE(waitFor([&] {
        title = xdotoolOutput({"getwindowname", window});
        return title.endsWith("big)");
    })) << title.toStdString();
    saveScreenshot("loading-place.png");
    EXPECT_TRUE(second.endsOnSignal(SIGTERM));
}

} // namespace
} // namespace tovra::gui
