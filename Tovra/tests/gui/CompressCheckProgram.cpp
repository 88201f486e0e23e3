// The program as tovra starts it, with one more native plug-in that registers a compressor; built for the
// compress check only. The compressor writes "recorded archive" into the file it is given and takes the
// entries into a file system in memory.
#include "Platform/Qt/QtMainQueuePoster.h"
#include "Platform/Text/Locale.h"
#include "Tovra/Config/ResourceFolder.h"
#include "Tovra/Shell/AppDelegate.h"
#include "Tovra/Shell/CorePlugin.h"
#include "Tovra/Shell/GlobalContextImpl.h"
#include "Tovra/Shell/TerminationSignals.h"
#include "TovraApi/FileModel/Compressor.h"
#include "TovraApi/FileModel/FileSystem.h"
#include "TovraApi/tests/support/TestFileSystem.h"

#include <QApplication>
#include <cstdio>
#include <memory>

namespace {

class RecordedArchiveCompressor final : public tovra::Compressor {
public:
    std::shared_ptr<tovra::FileSystem> open(const tovra::File& file) override {
        file.writeText("recorded archive", tovra::FileOutputStreamFlags{}, 0600);
        return tovra::test::TestFileSystem::make();
    }
};

class PluginsWithCompressor final : public tovra::PluginSource {
public:
    std::vector<std::any> loadPlugins(tovra::GlobalContext& context) override {
        auto entries = tovra::NativePluginSource().loadPlugins(context);
        entries.emplace_back(
            std::shared_ptr<tovra::Extension>(std::make_shared<RecordedArchiveCompressor>()));
        return entries;
    }
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    platform::text::useProgramLocale();
    QApplication::setApplicationName(QStringLiteral("Tovra"));
    QApplication::setDesktopFileName(QStringLiteral("org.dovel.tovra"));
    platform::installQtMainQueuePoster();
    try {
        tovra::ResourceFolder::setUp();
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "tovra-compress-check: %s\n", failure.what());
        return 1;
    }
    auto options = tovra::GlobalContextImpl::Options::standard();
    options.nativePlugins = std::make_shared<PluginsWithCompressor>();
    auto delegate = std::make_unique<tovra::AppDelegate>(tovra::GlobalContextImpl::make(std::move(options)));
    tovra::TerminationSignals signals([&](int) { delegate->terminate(false); });
    delegate->initialize(true);
    const int status = QApplication::exec();
    delegate->closeWindows();
    delegate.reset();
    return status;
}
