#pragma once

#include <QObject>
#include <functional>

class QSocketNotifier;

namespace tovra {

// SIGTERM, SIGINT and SIGHUP end the program through its normal termination: the handler only writes the
// signal's number into a pipe, and the main thread's event loop reads it and calls onSignal. One instance
// at a time; the previous dispositions come back when it is destroyed. Once a signal was read, the signals
// take their default action again: a second one during the quit ends the process. onSignal must not run a
// modal event loop.
class TerminationSignals final : public QObject {
public:
    explicit TerminationSignals(std::function<void(int signal)> onSignal, QObject* parent = nullptr);
    ~TerminationSignals() override;

private:
    void readSignals();

    std::function<void(int)> m_onSignal;
    QSocketNotifier* m_notifier = nullptr;
};

} // namespace tovra
