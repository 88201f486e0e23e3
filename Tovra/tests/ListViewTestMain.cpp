#include "Platform/Dispatch/MainQueue.h"
#include "Platform/Text/Locale.h"
#include "Tovra/FileSystems/LocalFileSystemImpl.h"
#include "Tovra/tests/ListViewFixtures.h"
#include "TovraApi/Plugins/TovraApiManager.h"

#include <QApplication>
#include <filesystem>
#include <gtest/gtest.h>

namespace tovra::test {

const std::shared_ptr<ListViewGlobalContext>& ListViewGlobalContext::installed() {
    static const auto context = std::make_shared<ListViewGlobalContext>();
    return context;
}

} // namespace tovra::test

// The list view's tests need one widget application for the whole run, the real local file system and a
// global context whose parts the tests replace; they draw offscreen.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    platform::MainQueue::recordMainThread();
    QApplication app(argc, argv);
    platform::text::useProgramLocale();
    tovra::TovraApiManager::initialize(std::make_shared<tovra::LocalFileSystemImpl>(
                                           tovra::Path::get(std::filesystem::temp_directory_path().string()),
                                           tovra::LocalFileSystemImpl::Options{}),
                                       tovra::test::ListViewGlobalContext::installed());
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
