// The path prompt over the real local file system, typed into from outside: "su" and Tab list the two
// folders that begin so in a "Go to" menu under the field; Down and Return put the first into the field.
// (No shipped action opens the prompt yet: copy, move and link come later.)
#include "GuiCheck.h"
#include "Tovra/FileSystems/LocalFileSystemImpl.h"
#include "Tovra/Popups/PathInputBox.h"
#include "Tovra/Popups/SmartMenu.h"
#include "Tovra/UI/SheetWindow.h"
#include "Tovra/tests/TempFolder.h"
#include "TovraApi/FileModel/FileSystem.h"

#include <QApplication>
#include <gtest/gtest.h>

namespace tovra::gui {
namespace {

TEST(PathPromptCheck, TabListsFoldersAndTheChoiceFillsTheField) {
    installPoster(); // the listing's offers come back through the main queue
    test::TempFolder root;
    root.write("target/sub1/a", "a");
    root.write("target/sub2/b", "b");
    root.write("target/other", "o");
    std::filesystem::create_directories(root / "caches");
    const auto fileSystem =
        std::make_shared<LocalFileSystemImpl>(Path::get(root / "caches"), LocalFileSystemImpl::Options{});
    const File folder = fileSystem->get(Path::get(root / "target"));

    QWidget parent;
    parent.setWindowTitle("Prompt parent");
    parent.setGeometry(100, 100, 700, 400);
    ASSERT_TRUE(showAndActivate(parent));
    auto box = makePathInputBox(
        folder, folder, "Copy", "Target", "Copy",
        [](const QString& text) { return std::pair<int, int>(0, int(text.size())); },
        [](const File&) { return false; });
    box->beginSheet(&parent);
    ASSERT_TRUE(showAndActivate(*box->window()));
    box->textView()->setFocus();
    answered();

    ASSERT_TRUE(xdotool({"type", "--delay", "40", "su"}));
    ASSERT_TRUE(waitFor([&] { return box->textView()->text() == "su"; }))
        << box->textView()->text().toStdString();
    ASSERT_TRUE(pressKey("Tab"));
    SmartMenu* menu = nullptr;
    ASSERT_TRUE(waitFor([&] {
        menu = box->textView()->findChild<SmartMenu*>();
        return menu && menu->isVisible();
    }));
    ASSERT_TRUE(pressKey("Down"));
    saveScreenshot("path-prompt.png");
    ASSERT_TRUE(pressKey("Return"));
    EXPECT_TRUE(waitFor([&] { return box->textView()->text() == "sub1/"; }))
        << box->textView()->text().toStdString();
    saveScreenshot("path-prompt-filled.png");
    box->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace
} // namespace tovra::gui
