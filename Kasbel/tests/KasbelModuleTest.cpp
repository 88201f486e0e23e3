// The built module Kasbel.plugin, loaded as the program loads it. A program of its own: the other Kasbel
// tests link the same code statically, and a process must not hold it twice.
#include "Kasbel/tests/ArchiveFixture.h"
#include "Platform/Log/Log.h"
#include "Tovra/Plugins/NativePluginLoader.h"
#include "Tovra/Plugins/PluginSource.h"
#include "Tovra/Shell/ExtensionService.h"
#include "Tovra/tests/LocalFileSystemForTests.h"
#include "Tovra/tests/TempFolder.h"
#include "TovraApi/FileModel/FileSystem.h"
#include "TovraApi/FileModel/FileSystemContributor.h"
#include "TovraApi/FileModel/LocalFileSystem.h"
#include "TovraApi/Util/Threads.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <sstream>

namespace kasbel {
namespace {

using tovra::Path;

tovra::File moduleTestFile(const std::string& path) {
    return tovra::localFileSystem()->get(Path::get(path));
}

TEST(KasbelModule, TheBuiltModuleLoadsThroughTheNativeLoader) {
    platform::ScopedLogCapture log;
    const auto loaded = tovra::NativePluginLoader::loadPluginModule(KASBEL_MODULE);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->plugin->name(), "Archive VFS Plugin");
    EXPECT_EQ(loaded->modulePath, KASBEL_MODULE);
    const auto lines = log.sink().texts();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "Loaded plugin Archive VFS Plugin (Kasbel.plugin)");
    std::vector<std::any> entries;
    tovra::NativePluginLoader::appendEntries(*loaded, entries);
    ASSERT_EQ(entries.size(), 3u);

    // The application finds the module's contributor by its extension point, and the archive it opens
    // works on this side.
    std::vector<std::shared_ptr<tovra::Extension>> extensions;
    for (const auto& entry : entries)
        if (auto extension = tovra::extensionOf(entry))
            extensions.push_back(std::move(extension));
    const auto contributors = tovra::ExtensionService(extensions).fileSystemContributors();
    ASSERT_EQ(contributors.size(), 1u);
    EXPECT_EQ(contributors[0]->title(), "Show Archive Contents");

    tovra::test::installLocalFileSystem();
    tovra::Internal::FileAccessScope access;
    tovra::test::TempFolder tmp;
    test::writeArchive(tmp / "a.tar", {test::FixtureEntry::file("inside", "from the module")});
    ASSERT_TRUE(contributors[0]->canOpen(moduleTestFile(tmp / "a.tar")));
    const auto fs = contributors[0]->open(moduleTestFile(tmp / "a.tar"));
    auto stream = fs->openInputStream(Path::get("/inside"), nullptr);
    std::uint8_t buffer[64];
    const auto count = stream->read(buffer);
    stream->close();
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(count)),
              "from the module");
}

TEST(KasbelModule, TheModuleCarriesNoCopyOfTheLibrariesItUses) {
    // Strong definitions (code, data, bss) from the API's namespaces would be a second copy of their code
    // and state; inline and template code is weak, and static locals of inline code are unique symbols
    // that the dynamic linker merges with the program's.
    FILE* listing = popen((std::string("nm -DC --defined-only '") + KASBEL_MODULE + "'").c_str(), "r");
    ASSERT_TRUE(listing);
    std::vector<std::string> copies;
    std::size_t definitions = 0;
    char line[4096];
    while (std::fgets(line, sizeof line, listing)) {
        std::istringstream fields(line);
        std::string address, type, name;
        fields >> address >> type;
        std::getline(fields >> std::ws, name);
        ++definitions;
        const bool strong = type == "T" || type == "D" || type == "B" || type == "R";
        for (const char* space : {"platform::", "tovra::", "ostrel::", "vimbra::"})
            if (strong && name.starts_with(space))
                copies.push_back(name);
    }
    ASSERT_EQ(pclose(listing), 0);
    EXPECT_GT(definitions, 0u);
    EXPECT_EQ(copies, std::vector<std::string>{});
}

} // namespace
} // namespace kasbel
