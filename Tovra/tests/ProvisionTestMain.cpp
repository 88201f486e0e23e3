// main() of the provisioning tests: GLib reads HOME and the XDG variables once, so they point at a small
// temporary tree before the first GLib call. With TOVRA_PROVISION_BARE set, the tree has neither a
// terminal on PATH nor a default text editor.
#include "Platform/Dispatch/MainQueue.h"
#include "Platform/tests/ProgramLocale.h"
#include "Tovra/tests/ProvisionFixture.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace tovra::test {

namespace {

// The text in extra goes in unchanged after the Exec line, so it must consist of whole lines, each
// with its own newline. Exec runs /bin/true, so launching such an entry has no effect.
std::string desktopEntry(const std::string& name, const std::string& extra = {}) {
    return "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=/bin/true %F\n" + extra;
}

// Null before prepareEnvironment() and again after cleanUp(); root() dereferences it unchecked, so
// it may be called only between the two.
std::unique_ptr<TempFolder> provisionRoot;

} // namespace

const TempFolder& ProvisionFixture::root() {
    return *provisionRoot;
}

void ProvisionFixture::cleanUp() {
    provisionRoot.reset();
}

// Only the presence of the variable counts: an empty value or "0" also selects the bare tree.
bool ProvisionFixture::bare() {
    return std::getenv("TOVRA_PROVISION_BARE") != nullptr;
}

// Fills the tree first, then points the environment at it. XDG_CONFIG_DIRS names a folder that is
// not created here, and PATH holds bin alone, so the host's own settings and programs stay out of
// the results.
void ProvisionFixture::prepareEnvironment() {
    provisionRoot = std::make_unique<TempFolder>();
    const TempFolder& r = *provisionRoot;
    r.write("data-home/applications/fancyterm.desktop", desktopEntry("Fancy Terminal"));
    r.write("data-home/applications/myeditor.desktop", desktopEntry("My Editor"));
    // The same file name also exists in data-dir1. XDG_DATA_HOME takes precedence over
    // XDG_DATA_DIRS, so this entry hides "Editor Two".
    r.write("data-home/applications/editor2.desktop", desktopEntry("Editor Two at Home"));
    r.write("data-home/applications/sub/hidden-app.desktop", desktopEntry("Hidden App"));
    r.write("data-dir1/applications/editor2.desktop", desktopEntry("Editor Two"));
    r.write("data-dir1/applications/plaintext.desktop", desktopEntry("Plain Text", "MimeType=text/plain;\n"));
    r.write("data-dir2/applications/onlyhere.desktop", desktopEntry("Only Here"));
    std::filesystem::create_directories(r / "bin");
    std::filesystem::create_directories(r / "home");
    std::filesystem::create_directories(r / "config-home");
    if (!bare()) {
        r.write("config-home/mimeapps.list", "[Default Applications]\ntext/plain=plaintext.desktop\n");
        const std::string terminal = r.write("bin/x-terminal-emulator", "#!/bin/sh\nexit 0\n");
        ::chmod(terminal.c_str(), 0755);
    }
    ::setenv("HOME", (r / "home").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (r / "data-home").c_str(), 1);
    ::setenv("XDG_DATA_DIRS", (r / "data-dir1" + ":" + r / "data-dir2").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (r / "config-home").c_str(), 1);
    ::setenv("XDG_CONFIG_DIRS", (r / "config-dirs").c_str(), 1);
    ::unsetenv("XDG_CURRENT_DESKTOP");
    ::setenv("PATH", (r / "bin").c_str(), 1);
}

} // namespace tovra::test

// The environment must be set before any step that could reach GLib. The test result is kept in a
// variable so that the tree can be released before returning it.
int main(int argc, char** argv) {
    tovra::test::ProvisionFixture::prepareEnvironment();
    platform::test::useProgramLocaleFromEnvironment();
    platform::MainQueue::recordMainThread();
    testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    tovra::test::ProvisionFixture::cleanUp();
    return result;
}
