// Start-up of tovra (process start to the end of the first window's first paint, over temporary HOME and
// XDG folders) beside a minimal Qt Widgets program showing a QTreeView over a QFileSystemModel of the home
// folder, measured the same way (from the start of the process to its report, on this side's clock). The two
// start in pairs, taking turns at going first, so that a change of the machine's load reaches both sides of
// a pair alike: the ratio is the median of the pairs' ratios (10 pairs after a warm-up run of each; another
// count as the argument).
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

namespace {

// Milliseconds from the start of the program to its report of the first paint, on this side's clock: the
// program's own figure counts from the kernel's start time of the process, in steps of a clock tick (10 ms).
std::optional<double> runOnce(const QString& program, const QStringList& arguments,
                              const QProcessEnvironment& environment) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setReadChannel(QProcess::StandardError);
    QElapsedTimer clock;
    clock.start();
    process.start(program, arguments);
    const QRegularExpression report(QStringLiteral("startup: \\d+ ms"));
    QString errors;
    std::optional<double> time;
    while (!time && process.waitForReadyRead(60000)) {
        errors += QString::fromUtf8(process.readAllStandardError());
        if (report.match(errors).hasMatch())
            time = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    }
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        return std::nullopt;
    }
    return time;
}

template <class T> T median(std::vector<T> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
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

    struct Program {
        const char* name;
        QString path;
        QStringList arguments;
        std::vector<double> times;
    };
    Program tovra{"tovra", TOVRA_PROGRAM_PATH, {"--print-startup-time", "--quit-after-startup"}, {}};
    Program baseline{"baseline", STARTUP_BASELINE_PATH, {}, {}};
    // One run each warms the caches (and lets tovra install its starter files).
    runOnce(tovra.path, tovra.arguments, environment);
    runOnce(baseline.path, baseline.arguments, environment);
    const int pairs = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 10;
    std::vector<double> ratios;
    for (int pair = 0; pair < pairs; ++pair) {
        for (Program* program :
             pair % 2 == 0 ? std::vector{&tovra, &baseline} : std::vector{&baseline, &tovra}) {
            const auto time = runOnce(program->path, program->arguments, environment);
            if (!time) {
                std::fprintf(stderr, "%s: run %d printed no start-up time\n", program->name, pair + 1);
                return 1;
            }
            program->times.push_back(*time);
        }
        ratios.push_back(tovra.times.back() / std::max(baseline.times.back(), 1.0));
        std::printf("pair %2d: tovra %5.1f ms, baseline %5.1f ms, ratio %.2f\n", pair + 1, tovra.times.back(),
                    baseline.times.back(), ratios.back());
    }
    for (const Program* program : {&tovra, &baseline})
        std::printf("%-10s median %5.1f ms (min %.1f, max %.1f)\n", program->name, median(program->times),
                    *std::min_element(program->times.begin(), program->times.end()),
                    *std::max_element(program->times.begin(), program->times.end()));
    std::printf("ratio tovra / baseline, median of %d pairs: %.2f (goal <= 1.15)\n", pairs, median(ratios));
    return 0;
}
