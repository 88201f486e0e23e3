// Start-up of tovra (process start to the end of the first window's first paint, over temporary HOME and
// XDG folders) beside a minimal Qt Widgets program showing a QTreeView over a QFileSystemModel of the home
// folder, measured the same way: the median of 10 warm runs each, and the ratio.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

namespace {

std::optional<long long> runOnce(const QString& program, const QStringList& arguments,
                                 const QProcessEnvironment& environment) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        return std::nullopt;
    }
    const auto match = QRegularExpression(QStringLiteral("startup: (\\d+) ms"))
                           .match(QString::fromUtf8(process.readAllStandardError()));
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1).toLongLong();
}

std::optional<long long> median(const QString& name, const QString& program, const QStringList& arguments,
                                const QProcessEnvironment& environment) {
    // One run warms the caches (and lets tovra install its starter files).
    runOnce(program, arguments, environment);
    std::vector<long long> times;
    for (int run = 0; run < 10; ++run) {
        const auto time = runOnce(program, arguments, environment);
        if (!time) {
            std::fprintf(stderr, "%s: run %d printed no start-up time\n", qPrintable(name), run + 1);
            return std::nullopt;
        }
        times.push_back(*time);
    }
    std::sort(times.begin(), times.end());
    const long long middle = (times[4] + times[5]) / 2;
    std::printf("%-10s median %5lld ms (min %lld, max %lld)\n", qPrintable(name), middle, times.front(),
                times.back());
    return middle;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir root;
    if (!root.isValid())
        return 1;
    auto environment = QProcessEnvironment::systemEnvironment();
    for (const auto& [variable, folder] :
         std::vector<std::pair<QString, QString>>{{"HOME", "home"},
                                                  {"XDG_CONFIG_HOME", "config"},
                                                  {"XDG_STATE_HOME", "state"},
                                                  {"XDG_CACHE_HOME", "cache"},
                                                  {"XDG_DATA_HOME", "data"},
                                                  {"XDG_RUNTIME_DIR", "run"}}) {
        const QString path = root.filePath(folder);
        QDir().mkpath(path);
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        environment.insert(variable, path);
    }
    if (!environment.contains("DISPLAY") && !environment.contains("WAYLAND_DISPLAY"))
        environment.insert("QT_QPA_PLATFORM", "offscreen");

    const auto tovra =
        median("tovra", TOVRA_PROGRAM_PATH, {"--print-startup-time", "--quit-after-startup"}, environment);
    const auto baseline = median("baseline", STARTUP_BASELINE_PATH, {}, environment);
    if (!tovra || !baseline)
        return 1;
    std::printf("ratio tovra / baseline: %.2f (goal <= 1.15)\n",
                static_cast<double>(*tovra) / static_cast<double>(std::max(*baseline, 1LL)));
    return 0;
}
