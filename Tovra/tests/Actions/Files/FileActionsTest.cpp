/*
 * Builds the action repository from the shipped configuration and the core action provider, then
 * looks actions up by hotkey and by id. Both tables compare the id of the action found with the
 * expected one, so a wrong binding fails as well as a missing one.
 */
#include "Tovra/Actions/ActionRepositoryImpl.h"
#include "Tovra/Actions/CoreActionProvider.h"
#include "Tovra/Config/ConfigurationManager.h"
#include "Tovra/Shell/ExtensionList.h"
#include "Tovra/tests/TempFolder.h"
#include "TovraApi/UI/Hotkey.h"

#include <gtest/gtest.h>

namespace tovra {
namespace {

// The shipped keys and every id and deprecated id reach the file actions in the real repository.
TEST(FileActionsTest, ShippedKeysAndIdsReachTheActions) {
    test::TempFolder user;
    // The user location is a fresh temporary folder, so the settings of whoever runs the test
    // can't change the keys.
    const auto configuration = std::make_shared<ConfigurationManager>(
        ConfigurationManager::Locations{Path::get(user.path()), Path::get(TOVRA_RESOURCE_FOLDER)},
        [](auto&&...) {});
    configuration->reload();
    auto extensions = std::make_shared<ExtensionList>();
    extensions->add(std::make_shared<CoreActionProvider>());
    ActionRepositoryImpl repository(ActionRepositoryImpl::standardSources(extensions, configuration));

    const std::pair<const char*, const char*> keys[] = {
        {"F5", "core.copy"},       {"F6", "core.move"},
        {"Delete", "core.trash"},  {"Shift+Delete", "core.delete"},
        {"F2", "core.rename"},     {"Ctrl+R", "core.refresh"},
        {"F7", "core.new.folder"}, {"Shift+F4", "core.new.file"},
    };
    for (const auto& [text, id] : keys) {
        // The parse result is dereferenced unchecked, so each text in the table must be a valid
        // hotkey.
        const auto action = repository.action(*Hotkey::parse(text));
        ASSERT_TRUE(action) << text;
        EXPECT_EQ(action->id(), id) << text;
    }
    // The left id is looked up and the right one is what the action calls itself: "core.paste"
    // must give an action whose id is "core.clipboard.paste".
    const std::pair<const char*, const char*> ids[] = {
        {"core.copy.inactive", "core.copy.inactive"},       {"core.move.inactive", "core.move.inactive"},
        {"core.new.directory", "core.new.folder"},          {"core.paste", "core.clipboard.paste"},
        {"core.copy.to.clipboard", "core.clipboard.copy"},  {"core.copy.paths", "core.path"},
        {"core.copy.current.dir.path", "core.path.folder"}, {"core.create.symlink", "core.symlink"},
    };
    for (const auto& [id, resolved] : ids) {
        const auto action = repository.action(id);
        ASSERT_TRUE(action) << id;
        EXPECT_EQ(action->id(), resolved);
    }
}

} // namespace
} // namespace tovra
