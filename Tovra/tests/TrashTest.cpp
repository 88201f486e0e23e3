/*
 * Moves real files to the trash of the home folder named by the environment, and tries the same on
 * /dev/shm, a volume without one. HOME and XDG_DATA_HOME must be set before the fixture is built,
 * as it reads both. The tests share that home and its trash, so each uses file names of its own.
 */
#include "TempFolder.h"
#include "Tovra/FileSystems/GioErrors.h"
#include "Tovra/FileSystems/LocalFileSystemImpl.h"
#include "Tovra/Operations/TrashTask.h"
#include "Tovra/tests/ScriptedAnswers.h"
#include "Tovra/tests/TaskRunner.h"
#include "TovraApi/Errors/GenericErrors.h"
#include "TovraApi/Util/Threads.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace tovra {
namespace {

using test::readFile;

// A writable /dev/shm: a system-internal volume, which has no trash.
bool hasDevShm() {
    struct stat record {};
    // Being there is not enough: the tests create files in it, so it must be writable too.
    return ::stat("/dev/shm", &record) == 0 && ::access("/dev/shm", W_OK) == 0;
}

struct TrashTest : testing::Test {
    // The home folder main() made; the files to trash live there too, on the trash's own volume.
    const std::string home = std::getenv("HOME");
    const std::string trash = std::string(std::getenv("XDG_DATA_HOME")) + "/Trash";
    // Built from home, so it has to be declared after it: members are initialized in the order of
    // their declaration.
    std::shared_ptr<LocalFileSystemImpl> fs =
        std::make_shared<LocalFileSystemImpl>(Path::get(home + "/caches"), LocalFileSystemImpl::Options{});

    File write(const std::string& name, const std::string& content) {
        // The unnamed stream closes at the end of this statement, so the content is written out
        // before the file is looked up.
        std::ofstream(home + "/" + name, std::ios::binary) << content;
        return fs->get(Path::get(home + "/" + name));
    }
};

TEST_F(TrashTest, MovesTheFileIntoTheTrashWithItsInfoFile) {
    // The second name is not valid UTF-8. Its raw bytes must still name both the trashed file and
    // its info file.
    for (const char* const name : {"notes.txt", "\xff\xfe"}) {
        write(name, "kept");
        fs->get(Path::get(home + "/" + name)).moveToTrash();
        EXPECT_FALSE(std::filesystem::exists(home + "/" + name)) << name;
        EXPECT_EQ(readFile(trash + "/files/" + name), "kept") << name;
        const std::string info = readFile(trash + "/info/" + name + ".trashinfo");
        EXPECT_NE(info.find("[Trash Info]"), std::string::npos) << info;
        EXPECT_NE(info.find("DeletionDate="), std::string::npos) << info;
    }
}

TEST_F(TrashTest, AVolumeWithoutTrashIsUnsupported) {
    if (!hasDevShm())
        GTEST_SKIP() << "no /dev/shm";
    // /dev/shm is shared by the whole system; the process id keeps test runs at the same time
    // apart.
    const std::string path = "/dev/shm/tovra-trash-test-" + std::to_string(::getpid());
    std::ofstream(path) << "x";
    try {
        fs->get(Path::get(path)).moveToTrash();
        ADD_FAILURE() << "trashed on a system-internal volume";
    } catch (const TovraError& error) {
        EXPECT_EQ(error, GenericErrors::unsupported());
    }
    // A refused move must leave the file where it was.
    EXPECT_TRUE(std::filesystem::exists(path));
    std::filesystem::remove(path);
}

TEST_F(TrashTest, TrashTaskDeletesPermanentlyWhereNoTrashIs) {
    if (!hasDevShm())
        GTEST_SKIP() << "no /dev/shm";
    const std::string path = "/dev/shm/tovra-trash-task-" + std::to_string(::getpid());
    std::ofstream(path) << "x";
    auto answers = test::ScriptedAnswers::install();
    answers->alerts = {{TaskErrorChoice::deletePermanently, false}};
    Internal::FileAccessScope access;
    test::TaskRunner runner;
    // One task over two volumes: the file at home is trashed without a dialog, and the one dialog
    // is for the file in /dev/shm.
    const bool done =
        runner.run(TrashTask{{write("task.txt", "kept"), fs->get(Path::get(path))}}, {}).has_value();
    test::ScriptedAnswers::uninstall();
    EXPECT_TRUE(done);
    EXPECT_EQ(answers->asked,
              std::vector<std::string>{"Can't move \"" + Path::get(path).name() + "\" to the Trash"});
    EXPECT_EQ(readFile(trash + "/files/task.txt"), "kept");
    EXPECT_FALSE(std::filesystem::exists(path));
    // Cleans up if the task left the file; removing a missing path is no error.
    std::filesystem::remove(path);
}

TEST_F(TrashTest, OtherFailuresComeAsGioErrorsThatTranslate) {
    try {
        fs->get(Path::get(home + "/missing")).moveToTrash();
        ADD_FAILURE() << "trashed nothing";
    } catch (const GioError& error) {
        // The error arrives in GIO's own form and must translate to the plain ENOENT.
        EXPECT_EQ(TovraError::from(error), TovraError::posix(ENOENT));
    }
}

} // namespace
} // namespace tovra
