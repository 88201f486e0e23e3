/*
 * Exercises the single running instance from outside: helper processes are started as a user would
 * start the program, and their exit codes, standard output and log show who serves and who hands
 * its request over. The fixture gives each test its own runtime folder, so the helpers meet only
 * each other. A test first waits until one helper prints "serving", then starts more helpers or
 * writes raw bytes to its socket, and reads the resulting lines in order. The folder check and the
 * parsing of arguments and requests are called directly in the test process.
 */
#include "Tovra/Shell/SingleInstance.h"

#include "Platform/tests/HangGuard.h"
#include "Platform/tests/WaitLimit.h"
#include "Tovra/tests/TempFolder.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace tovra {
namespace {

using namespace std::chrono_literals;

// Uses lstat, so a symbolic link would report its own mode and not its target's. The mask drops
// the file type bits, which leaves a value comparable with 0700. A failed call gives 0 along with
// the test failure.
mode_t permissions(const std::string& path) {
    struct stat status {};
    EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
    return status.st_mode & 07777;
}

// Helper processes under a runtime folder of the test's own.
class SingleInstanceTest : public testing::Test {
protected:
    SingleInstanceTest() {
        // Qt allows one application object at a time, so an existing one is reused and m_app stays
        // null.
        if (!QCoreApplication::instance())
            m_app = std::make_unique<QCoreApplication>(m_argc, m_argv);
        // The umask limits the mode of a new folder, so the chmod that follows sets exactly 0700.
        std::filesystem::create_directories(runtime);
        ::chmod(runtime.c_str(), 0700);
    }
    // Runs before the members are destroyed, so no helper still lives when its QProcess and the
    // temporary folder go.
    ~SingleInstanceTest() override {
        for (auto& process : m_processes) {
            process->kill();
            process->waitForFinished(platform::test::waitLimitMs);
        }
    }

    // The returned reference stays valid across later launches: the vector holds pointers, and its
    // growth moves those, not the processes. Helpers run in the temporary folder, which is what
    // relative path arguments resolve against.
    QProcess& launch(const QStringList& arguments) {
        auto process = std::make_unique<QProcess>();
        auto environment = QProcessEnvironment::systemEnvironment();
        environment.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime));
        process->setProcessEnvironment(environment);
        process->setWorkingDirectory(QString::fromStdString(temp.path()));
        process->start(TOVRA_INSTANCE_HELPER, arguments);
        EXPECT_TRUE(process->waitForStarted(platform::test::waitLimitMs));
        m_processes.push_back(std::move(process));
        return *m_processes.back();
    }
    // Waits (hang guard: seconds) until the process printed the line; the lines before it are dropped.
    static bool waitForLine(QProcess& process, const QByteArray& line) {
        platform::test::HangGuard guard("waiting for \"" + line.toStdString() + "\"");
        while (true) {
            // Lines already buffered are used up before waiting, because waitForReadyRead returns
            // only for new data and would time out on a line that had come earlier.
            while (process.canReadLine()) {
                if (process.readLine().trimmed() == line)
                    return true;
            }
            if (!process.waitForReadyRead(platform::test::waitLimitMs))
                return false;
        }
    }
    // A crash gives -1, so it can't be mistaken for the exit codes 0 and 1 that the tests expect.
    static int exitCode(QProcess& process) {
        platform::test::HangGuard guard("waiting for a later start to exit");
        EXPECT_TRUE(process.waitForFinished(platform::test::waitLimitMs));
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }
    // Returns only after "serving" was printed, so a helper launched next finds an instance
    // instead of racing it.
    QProcess& startInstance() {
        auto& instance = launch({});
        EXPECT_TRUE(waitForLine(instance, "serving"));
        return instance;
    }

    // The order of these four matters: each path is built from the member above it.
    test::TempFolder temp;
    const std::string runtime = temp / "run";
    const std::string folder = runtime + "/org.dovel.tovra";
    const std::string socket = folder + "/instance";

private:
    // QCoreApplication keeps references to argc and argv, so these stand before m_app and are
    // destroyed after it. The name takes 10 characters and the terminating null, hence 11.
    int m_argc = 1;
    char m_name[11] = "TovraTests";
    char* m_argv[2] = {m_name, nullptr};
    std::unique_ptr<QCoreApplication> m_app;
    std::vector<std::unique_ptr<QProcess>> m_processes;
};

TEST_F(SingleInstanceTest, LaterStartsHandTheirRequestsToTheFirst) {
    auto& instance = startInstance();
    EXPECT_EQ(permissions(folder), 0700u);
    EXPECT_EQ(permissions(socket), 0600u);

    // The paths must survive a space and be made absolute by the later start: "sub/../rel" becomes
    // rel in its working directory, although no folder sub was created. The number ending the
    // printed line is 1 for --existing-tab, 2 for --new-window and 0 for neither.
    EXPECT_EQ(exitCode(launch({"--existing-tab", "/a b/c", "sub/../rel"})), 0);
    EXPECT_TRUE(
        waitForLine(instance, "openFiles [/a b/c] [" + QByteArray::fromStdString(temp.path()) + "/rel] 1"));
    EXPECT_EQ(exitCode(launch({})), 0);
    EXPECT_TRUE(waitForLine(instance, "reopen"));
    EXPECT_EQ(exitCode(launch({"--new-window"})), 0);
    EXPECT_TRUE(waitForLine(instance, "newWindow"));
    EXPECT_EQ(exitCode(launch({"--new-window", "/x"})), 0);
    EXPECT_TRUE(waitForLine(instance, "openFiles [/x] 2"));
}

TEST_F(SingleInstanceTest, GarbageAndOversizedRequestsAreDroppedAndServingGoesOn) {
    auto& instance = startInstance();
    // Five of these are refused by content and one, ten bytes over the limit, by size. The last is
    // 900,035 bytes and has valid paths, so only the deep nesting under "o" can get it refused.
    const std::vector<QByteArray> messages{
        "nope\n",
        "{\"version\": 2, \"paths\": [\"/x\"]}\n",
        "{\"version\": 1, \"paths\": [\"relative\"]}\n",
        QByteArray(SingleInstance::maxRequestSize + 10, 'a'),
        // 1,000,025 bytes: half a million nested arrays, under the size limit.
        "{\"version\":1,\"paths\":[" + QByteArray(500000, '[') + QByteArray(500000, ']') + "]}\n",
        "{\"version\":1,\"paths\":[\"/x\"],\"o\":" + QByteArray(150000, '{').replace("{", "{\"a\":") + "1" +
            QByteArray(150000, '}') + "}\n",
    };
    for (const auto& message : messages) {
        SCOPED_TRACE(message.left(40).toStdString());
        platform::test::HangGuard guard("a dropped request");
        QLocalSocket connection;
        connection.connectToServer(QString::fromStdString(socket));
        ASSERT_TRUE(connection.waitForConnected(platform::test::waitLimitMs));
        connection.write(message);
        connection.waitForBytesWritten(platform::test::waitLimitMs);
        // The instance may have closed the connection already while the message was being written,
        // and waitForDisconnected returns false on an unconnected socket.
        if (connection.state() != QLocalSocket::UnconnectedState) {
            EXPECT_TRUE(connection.waitForDisconnected(platform::test::waitLimitMs));
        }
        EXPECT_TRUE(connection.readAll().isEmpty());
    }
    EXPECT_EQ(exitCode(launch({"/after"})), 0);
    EXPECT_TRUE(waitForLine(instance, "openFiles [/after] 0"));
    // The log is read after the process has ended, so the counts below cover all of it. The total
    // of 6 is 5 plus 1, which rules out a drop for some other reason.
    instance.kill();
    instance.waitForFinished(platform::test::waitLimitMs);
    const QByteArray log = instance.readAllStandardError();
    EXPECT_EQ(log.count("Dropping an instance request: not a request"), 5) << log.toStdString();
    EXPECT_EQ(log.count("Dropping an instance request: larger than 1 MiB"), 1) << log.toStdString();
    EXPECT_EQ(log.count("Dropping an instance request"), 6) << log.toStdString();
}

TEST_F(SingleInstanceTest, ARequestMayArriveInPiecesButNotHalfOrLate) {
    auto& instance = startInstance();
    const QByteArray request = R"({"version": 1, "paths": ["/pieces"]})"
                               "\n";
    platform::test::HangGuard guard("requests in pieces");
    // The instance's log; the drops as too slow of the attempts in pieces that a busy machine made slower
    // than the read limit: such an attempt goes again, until the wait limit.
    QByteArray log;
    const auto tooSlow = [&] { return int(log.count("Dropping an instance request: too slow")); };
    int outrun = 0;
    for (QDeadlineTimer limit(platform::test::waitLimit);;) {
        QLocalSocket connection;
        connection.connectToServer(QString::fromStdString(socket));
        ASSERT_TRUE(connection.waitForConnected(platform::test::waitLimitMs));
        // The 37 bytes go out in six writes, at 0, 7, 14, 21, 28 and 35; the last carries only the
        // closing brace and the newline. Each is flushed before the next is written.
        for (qsizetype at = 0; at < request.size(); at += 7) {
            connection.write(request.mid(at, 7));
            connection.waitForBytesWritten(platform::test::waitLimitMs);
            QCoreApplication::processEvents();
        }
        while (!connection.canReadLine() && connection.waitForReadyRead(platform::test::waitLimitMs)) {
        }
        const QByteArray answer = connection.readLine();
        // Without an answer the log decides. Only a new "too slow" entry allows another attempt;
        // after a drop for another reason the wait runs to the limit and the check of the answer
        // fails.
        if (answer.isEmpty()) {
            // The drop is logged before the connection closes.
            instance.setReadChannel(QProcess::StandardError);
            // waitForReadyRead watches just the current read channel, hence the switch to standard
            // error. It is switched back afterwards because waitForLine reads standard output.
            while (tooSlow() == outrun && !limit.hasExpired()) {
                instance.waitForReadyRead(100);
                log += instance.readAllStandardError();
            }
            instance.setReadChannel(QProcess::StandardOutput);
            if (tooSlow() > outrun && !limit.hasExpired()) {
                ++outrun;
                continue;
            }
        }
        EXPECT_EQ(answer, "{\"ok\":true}\n");
        EXPECT_TRUE(waitForLine(instance, "openFiles [/pieces] 0"));
        break;
    }
    // Half a request, then the connection closes; half a request, then silence past the read timeout.
    for (const bool closes : {true, false}) {
        QLocalSocket connection;
        connection.connectToServer(QString::fromStdString(socket));
        ASSERT_TRUE(connection.waitForConnected(platform::test::waitLimitMs));
        // These ten bytes end after the word "version", with no newline, so the request stays
        // incomplete.
        connection.write(request.left(10));
        connection.waitForBytesWritten(platform::test::waitLimitMs);
        if (closes)
            connection.disconnectFromServer();
        else
            EXPECT_TRUE(connection.waitForDisconnected(platform::test::waitLimitMs));
    }
    EXPECT_EQ(exitCode(launch({"/after"})), 0);
    EXPECT_TRUE(waitForLine(instance, "openFiles [/after] 0"));
    instance.kill();
    instance.waitForFinished(platform::test::waitLimitMs);
    log += instance.readAllStandardError();
    EXPECT_EQ(log.count("Dropping an instance request: closed before it was complete"), 1)
        << log.toStdString();
    // The silent connection adds one slow drop to those of the repeated attempts, and the closed
    // one adds a drop of its own. With outrun at 1, that makes 2 slow drops and 3 in total.
    EXPECT_EQ(tooSlow(), 1 + outrun) << log.toStdString();
    EXPECT_EQ(log.count("Dropping an instance request"), 2 + outrun) << log.toStdString();
}

TEST_F(SingleInstanceTest, AStaleSocketIsReplaced) {
    ::mkdir(folder.c_str(), 0700);
    // Binding creates the socket file and closing leaves it behind with nobody listening, as after
    // a crash. A path too long for sun_path would be cut by snprintf, which the exists check then
    // catches.
    const int stale = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socket.c_str());
    ASSERT_EQ(::bind(stale, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(stale);
    ASSERT_TRUE(std::filesystem::exists(socket));

    auto& instance = startInstance();
    EXPECT_EQ(exitCode(launch({"/y"})), 0);
    EXPECT_TRUE(waitForLine(instance, "openFiles [/y] 0"));
}

TEST_F(SingleInstanceTest, AnInstanceThatDoesNotAnswerFailsTheLaterStart) {
    // Listening without ever reading: the kernel takes the connection, nobody answers.
    ::mkdir(folder.c_str(), 0700);
    QLocalServer silent;
    ASSERT_TRUE(silent.listen(QString::fromStdString(socket)));
    auto& later = launch({"/z"});
    // The later start has to give up with an error; it must not take over a socket that something
    // still listens on.
    EXPECT_EQ(exitCode(later), 1);
    EXPECT_TRUE(later.readAllStandardError().contains("The running Tovra did not answer"));
}

TEST_F(SingleInstanceTest, TwoStartsAtOnceGiveOneInstance) {
    auto& first = launch({});
    auto& second = launch({});
    // One serves; the other hands its reopen request over and exits.
    platform::test::HangGuard guard("two starts");
    QProcess* exited = nullptr;
    while (!exited) {
        for (auto* process : {&first, &second}) {
            // Either process may lose the race, so both are polled in turns of 50 ms. The hang
            // guard covers the case that neither exits.
            if (process->waitForFinished(50))
                exited = process;
        }
    }
    EXPECT_EQ(exited->exitCode(), 0);
    auto& serving = exited == &first ? second : first;
    // waitForLine drops what it passes over, so these two calls also check that "serving" was
    // printed before "reopen".
    EXPECT_TRUE(waitForLine(serving, "serving"));
    EXPECT_TRUE(waitForLine(serving, "reopen"));
    EXPECT_EQ(serving.state(), QProcess::Running);
}

TEST_F(SingleInstanceTest, OnlyAPrivateFolderIsUsed) {
    // This test changes its own environment, as location() runs in this process. Without
    // XDG_RUNTIME_DIR the folder is expected under TMPDIR, with the user id in its name.
    const QByteArray savedRuntime = qgetenv("XDG_RUNTIME_DIR");
    const QByteArray savedTemp = qgetenv("TMPDIR");
    qunsetenv("XDG_RUNTIME_DIR");
    qputenv("TMPDIR", QByteArray::fromStdString(temp.path()));
    const std::string fallback = temp / ("tovra-" + std::to_string(::getuid()));

    QString error;
    auto location = SingleInstance::location(&error);
    ASSERT_TRUE(location) << error.toStdString();
    EXPECT_EQ(location->socket.toStdString(), fallback + "/instance");
    EXPECT_EQ(permissions(fallback), 0700u);

    ::chmod(fallback.c_str(), 0755);
    // An existing folder with a wider mode is refused; its permissions are not tightened silently.
    EXPECT_FALSE(SingleInstance::location(&error));
    EXPECT_TRUE(error.endsWith("open to other users")) << error.toStdString();
    std::filesystem::remove(fallback);

    std::filesystem::create_directories(temp / "elsewhere");
    ::chmod((temp / "elsewhere").c_str(), 0700);
    // The target is a real folder with mode 0700, so the link itself is the only reason left to
    // refuse. The earlier folder had to be removed to free the name.
    std::filesystem::create_directory_symlink(temp / "elsewhere", fallback);
    EXPECT_FALSE(SingleInstance::location(&error));
    EXPECT_TRUE(error.endsWith("not a folder")) << error.toStdString();

    qputenv("XDG_RUNTIME_DIR", savedRuntime);
    if (savedTemp.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", savedTemp);
}

TEST(InstanceRequestTest, ArgumentsAndWireForm) {
    QString error;
    EXPECT_FALSE(InstanceRequest::fromArguments({"--bogus"}, &error));
    EXPECT_EQ(error, "Unknown option --bogus");
    // After "--" even "--name" is a path. "/a/./b/" loses its dot and its trailing slash, while
    // the byte 0xff, which is not valid UTF-8, must come through unchanged, also through encode
    // and decode below.
    const auto request =
        InstanceRequest::fromArguments({"--new-window", "--", "--name", "/a/./b/", "/bad\xff"});
    ASSERT_TRUE(request);
    EXPECT_TRUE(request->newWindow);
    EXPECT_FALSE(request->existingTab);
    ASSERT_EQ(request->paths.size(), 3u);
    EXPECT_TRUE(request->paths[0].ends_with("/--name"));
    EXPECT_EQ(request->paths[1], "/a/b");
    EXPECT_EQ(request->paths[2], "/bad\xff");

    // A newline ends a request on the socket, so the encoded form may contain no other; decode
    // takes the line without it.
    const QByteArray line = request->encode();
    EXPECT_TRUE(line.endsWith('\n'));
    EXPECT_EQ(line.count('\n'), 1);
    EXPECT_EQ(InstanceRequest::decode(line.chopped(1)), request);

    for (const char* bad : {"", "[]", "{}", R"({"version": "1"})", R"({"version": 1, "paths": "/a"})",
                            R"({"version": 1, "paths": [1]})", R"({"version": 1, "options": "new-window"})"})
        EXPECT_FALSE(InstanceRequest::decode(bad)) << bad;
    // An option it doesn't know is ignored and absent paths mean none, whereas a wrong type in a
    // known field, as in the list above, refuses the whole request.
    const auto minimal = InstanceRequest::decode(R"({"version": 1, "options": ["existing-tab", "other"]})");
    ASSERT_TRUE(minimal);
    EXPECT_TRUE(minimal->existingTab);
    EXPECT_TRUE(minimal->paths.empty());
}

} // namespace
} // namespace tovra
