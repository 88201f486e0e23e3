// The program: one instance per user, its windows as they were left, quitting through the normal
// termination on SIGTERM, SIGINT and SIGHUP (at once when the main thread does not answer them).
#include "Platform/Dispatch/GlobalQueue.h"
#include "Platform/Dispatch/MainQueue.h"
#include "Platform/Log/Log.h"
#include "Platform/Memory/FreedMemory.h"
#include "Platform/Process/OpenFileLimit.h"
#include "Platform/Qt/QtMainQueuePoster.h"
#include "Platform/Text/Locale.h"
#include "Tovra/Config/ResourceFolder.h"
#include "Tovra/Editors/NodraEditorWindowController.h"
#include "Tovra/ListView/IconPixmapCache.h"
#include "Tovra/Shell/AppDelegate.h"
#include "Tovra/Shell/FontConfigWarmUp.h"
#include "Tovra/Shell/GlobalContextImpl.h"
#include "Tovra/Shell/HelpActions.h"
#include "Tovra/Shell/IconThemeChoice.h"
#include "Tovra/Shell/OpenRequestRouter.h"
#include "Tovra/Shell/SingleInstance.h"
#include "Tovra/Shell/StartupTime.h"
#include "Tovra/Shell/TerminationSignals.h"
#include "Tovra/UI/DeferredIconStyle.h"
#include "Tovra/UI/FontsReady.h"
#include "TovraApi/Plugins/TovraApplication.h"
#include "TovraApi/UI/Alerts.h"
#include "Vimbra/ScriptTimeLimit.h"

#include <QApplication>
#include <QEvent>
#include <QMessageBox>
#include <QScopeGuard>
#include <QSessionManager>
#include <QStandardPaths>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <utility>

namespace {

// Requests of later starts may arrive only once the event loop runs; by then the router exists.
class ForwardingHandler final : public tovra::InstanceRequestHandler {
public:
    tovra::InstanceRequestHandler* target = nullptr;

    void openFiles(const std::vector<std::string>& paths, tovra::OpenWindowOptions options) override {
        if (target)
            target->openFiles(paths, options);
    }
    void reopen() override {
        if (target)
            target->reopen();
    }
    void openNewWindow() override {
        if (target)
            target->openNewWindow();
    }
};

// Work left on the global pool may use Qt's globals (the MIME database, the icon theme), which the end of the
// process destroys under it: it finishes while the application still lives. Items that wait for the main
// thread get their answers meanwhile; a stuck disk holds the end two seconds at most.
void finishBackgroundWork() {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::seconds(2);
    auto& pool = platform::ThreadPool::global();
    while (!pool.waitForIdle(std::min(deadline, Clock::now() + std::chrono::milliseconds(10)))) {
        if (Clock::now() >= deadline) {
            platform::logInfo("Quitting while background work still runs");
            return;
        }
        platform::MainQueue::shared().drain();
    }
}

bool takeFlag(std::vector<std::string>& arguments, const std::string& flag) {
    const auto found = std::find(arguments.begin(), arguments.end(), flag);
    if (found == arguments.end())
        return false;
    arguments.erase(found);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    platform::configureAllocator();
    platform::raiseOpenFileLimit();
    // fontconfig loads while the application and its first window are made.
    tovra::FontConfigWarmUp fonts(tovra::FontConfigWarmUp::displayServerIn(argc, argv));
    std::vector<std::string> arguments(argv + 1, argv + argc);
    const bool printStartupTime = takeFlag(arguments, "--print-startup-time");
    const bool quitAfterStartup = takeFlag(arguments, "--quit-after-startup");

    // First: plug-in alerts may show while the context loads.
    QApplication app(argc, argv);
    // Qt took the whole locale from the environment: numbers and ASCII case go back to C's.
    platform::text::useProgramLocale();
    fonts.applicationMade();
    // fontconfig's thread fills Qt's font database: it is done before the application ends, also when the
    // program ends early (a second start hands over its paths and returns).
    const auto fontsLoaded = qScopeGuard([&fonts] { fonts.wait(); });
    QApplication::setStyle(new tovra::DeferredIconStyle(QApplication::style()->name()));
    QApplication::setApplicationName(QStringLiteral("Tovra"));
    QApplication::setApplicationVersion(QString::fromStdString(tovra::TovraApplication::instance().version));
    QApplication::setDesktopFileName(QStringLiteral("org.dovel.tovra"));
    platform::installQtMainQueuePoster();
    tovra::IconThemeChoice::apply();

    QString error;
    const auto request = tovra::InstanceRequest::fromArguments(arguments, &error);
    if (!request) {
        std::fprintf(stderr, "tovra: %s\n", qPrintable(error));
        std::fprintf(stderr, "usage: tovra [--new-window] [--existing-tab] [PATH...]\n");
        return 2;
    }

    ForwardingHandler handler;
    auto start = tovra::InstanceStart::start(*request, handler);
    switch (start.role) {
    case tovra::InstanceStart::Role::forwarded:
        return 0;
    case tovra::InstanceStart::Role::failed:
        std::fprintf(stderr, "tovra: %s\n", qPrintable(start.message));
        return 1;
    case tovra::InstanceStart::Role::standalone:
        std::fprintf(stderr, "tovra: running without the single-instance check: %s\n",
                     qPrintable(start.message));
        break;
    case tovra::InstanceStart::Role::instance:
        break;
    }

    try {
        tovra::ResourceFolder::setUp();
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "tovra: %s\n", failure.what());
        tovra::Alerts::run(*tovra::Alerts::make(QMessageBox::Critical, QStringLiteral("Tovra cannot start"),
                                                QString::fromUtf8(failure.what()),
                                                tovra::AlertButtonSet::close()));
        return 1;
    }

    if (printStartupTime || quitAfterStartup)
        tovra::StartupTime::afterFirstMainWindowPaint(app, [printStartupTime, quitAfterStartup] {
            if (printStartupTime)
                std::fprintf(stderr, "startup: %lld ms\n",
                             static_cast<long long>(tovra::StartupTime::sinceProcessStart().count()));
            if (quitAfterStartup)
                QTimer::singleShot(0, [] { QCoreApplication::quit(); });
        });

    // Signals are heard from here on: a plug-in that holds start-up (an alert, a loop) meets them as it
    // would later, and the log says why the program ended.
    std::unique_ptr<tovra::AppDelegate> delegate;
    bool quitBeforeStart = false;
    tovra::TerminationSignals signals(
        [&](int) {
            if (delegate) {
                delegate->terminateOnSignal();
                return;
            }
            quitBeforeStart = true;
            vimbra::stopScripts();
            tovra::Alerts::refuseFromNowOn();
            QCoreApplication::exit(0);
        },
        nullptr, tovra::TerminationSignals::kGrace, tovra::TerminationSignals::kLimit,
        // A forced end (the main thread held, a signal again) still keeps the editors' texts, beside their
        // files, and lets the writes of the quit before it end first.
        [] {
            tovra::NodraEditorWindowController::keepTextsAtForcedEnd(
                tovra::TerminationSignals::kLastWorkWait);
        });
    auto context = tovra::GlobalContextImpl::make();
    if (quitBeforeStart)
        return 0;
    delegate = std::make_unique<tovra::AppDelegate>(std::move(context));
    tovra::installHelpLaunchPrompts();
    tovra::OpenRequestRouter router({
        .opener = delegate.get(),
        .cachesFolder =
            (QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + "/org.dovel.tovra")
                .toStdString(),
        .initialize = [&](bool openDefaultWindow) { delegate->initialize(openDefaultWindow); },
        .hasWindows = [&] { return !delegate->windows().empty(); },
        .background = {},
    });
    handler.target = &router;

    QObject::connect(&app, &QCoreApplication::aboutToQuit, [&] { delegate->terminate(false); });
    // A log-out is the desktop's quit: the editors' save checks and the tasks question may cancel it.
    QObject::connect(&app, &QGuiApplication::commitDataRequest, [&](QSessionManager& manager) {
        if (!manager.allowsInteraction())
            return;
        delegate->terminate(true);
        manager.release();
        if (!delegate->isBeingTerminated())
            manager.cancel();
    });

    // The configuration and the saved windows are made while fontconfig's thread still loads: their font
    // metrics wait for it until just before the first window shows.
    tovra::FontsReady::hold([&fonts] { fonts.wait(); });
    // Then a core is free: the list's icon engine loads there while the window shows.
    tovra::FontsReady::whenReady(
        nullptr, [] { tovra::IconPixmapCache::loadShippedIconEngine(platform::ThreadPool::global()); });
    if (request->paths.empty())
        delegate->initialize(true);
    else
        router.openFiles(request->paths, request->options());
    tovra::FontsReady::release();

    // A signal read in a modal loop before the event loop ran (an alert at start-up) has quit already.
    const int status = delegate->isBeingTerminated() ? 0 : QApplication::exec();
    delegate->waitForKeptTexts();
    delegate->closeWindows();
    // Editors a quit closed leave the registry in posted calls: run while the application lives, for
    // a window destroyed in the application's own end would deadlock it.
    QCoreApplication::sendPostedEvents(QCoreApplication::instance(), QEvent::MetaCall);
    finishBackgroundWork();
    handler.target = nullptr;
    start.server.reset();
    delegate.reset();
    return status;
}
