#pragma once

#include "Platform/Pty/Pty.h"
#include "Tovra/Terminal/TerminalScreen.h"

#include <QObject>
#include <QTimer>
#include <memory>
#include <string>

class QSocketNotifier;

namespace tovra {

// A program on a pty feeding a TerminalScreen, on the main thread's event loop.
//
// Output is read when the pty is readable, at most 64 KiB per wake-up, so that a flood of output leaves the
// event loop answering. Input (keys, pastes, the screen's answers) goes into a buffer that is written as
// the pty takes it, so that a large paste never blocks. The program's end is seen through its pidfd; the
// session then reads what output is left, reaps the program and emits finished().
class TerminalSession final : public QObject {
    Q_OBJECT
public:
    static constexpr std::size_t readChunk = 64 * 1024;

    // Starts the program; throws std::system_error when it cannot.
    TerminalSession(const platform::PtyOptions& options, QObject* parent = nullptr);
    // Hangs the program up; it is reaped in the background (see Pty).
    ~TerminalSession() override;

    TerminalScreen& screen() { return m_screen; }
    const TerminalScreen& screen() const { return m_screen; }
    platform::Pty& pty() { return *m_pty; }
    const platform::Pty& pty() const { return *m_pty; }

    // Queues bytes for the program.
    void send(std::string_view bytes);
    std::size_t pendingInput() const { return m_input.size() - m_inputStart; }
    void resize(int rows, int columns);
    // Until finished().
    bool isRunning() const { return !m_finished; }

Q_SIGNALS:
    // New output reached the screen.
    void screenChanged();
    // No output came for a moment after the last output.
    void outputSettled();
    // The program ended, with its wait status. Emitted once, on the main thread.
    void finished(int status);

private:
    void readOutput();
    void flushInput();
    void childExited();

    TerminalScreen m_screen;
    std::unique_ptr<platform::Pty> m_pty;
    QSocketNotifier* m_readNotifier = nullptr;
    QSocketNotifier* m_writeNotifier = nullptr;
    QSocketNotifier* m_exitNotifier = nullptr;
    QTimer m_settleTimer;
    std::string m_input;
    std::size_t m_inputStart = 0;
    bool m_finished = false;
};

} // namespace tovra
