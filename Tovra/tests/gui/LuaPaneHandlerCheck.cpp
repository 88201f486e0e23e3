// A Lua plug-in follows the pane in the built program: its list-model handler hears every cursor move,
// writes the file under the cursor to disk and shows it in the pane's status line.
#include "GuiCheck.h"
#include "Tovra/tests/TempFolder.h"

#include <QProcess>
#include <gtest/gtest.h>
#include <signal.h>
#include <utility>

namespace tovra::gui {
namespace {

constexpr const char* kFollow = R"(plugin { id = "follow", name = "Follow", apiVersion = "2.2" }
listModelHandler { modelUpdated = function(context)
    local info = context.activePane.model.currentFileInfo
    if info == nil then return end
    local file = io.open(tovrax.getHomeDirectory() .. "/../cursor.txt", "w")
    file:write(info.name)
    file:close()
    context.activePane.view:showNotification("cursor: " .. info.name, "follow.cursor", "long")
end }
)";

TEST(LuaPaneHandlerCheck, AListModelHandlerFollowsTheCursor) {
    test::TempFolder root;
    root.write("home/a.txt", "a");
    root.write("home/b.txt", "b");
    root.write("config/org.dovel.tovra/Plugins/follow.lua", kFollow);
    std::filesystem::create_directories(root / "run");
    std::filesystem::permissions(root / "run", std::filesystem::perms::owner_all);

    Program program;
    const QString window =
        startAndFocusProgram(program, programEnvironment(QString::fromStdString(root.path())),
                             QString::fromStdString(root / "home"));
    ASSERT_FALSE(window.isEmpty());

    // Two rows down reach the last file wherever the cursor started; one up is the first.
    const std::pair<const char*, const char*> moves[] = {
        {"Down", nullptr}, {"Down", "b.txt"}, {"Up", "a.txt"}};
    for (const auto& move : moves) {
        const char* expected = move.second;
        ASSERT_TRUE(pressKey(move.first));
        if (expected) {
            EXPECT_TRUE(waitFor([&] { return test::readFile(root / "cursor.txt") == expected; }))
                << expected << ": " << test::readFile(root / "cursor.txt");
        }
    }
    saveScreenshot("plugin-list-model-handler.png");

    ASSERT_TRUE(program.endsOnSignal(SIGTERM));
}

} // namespace
} // namespace tovra::gui
