/*
 * Moves bytes between a program's pty and a TerminalScreen, driven by three socket notifiers.
 * Output goes from readOutput() into the screen; input and the screen's own answers go through
 * send() into m_input, which flushInput() empties as far as the pty takes it. childExited() ends
 * both directions.
 */
#include "Tovra/Terminal/TerminalSession.h"

#include <QSocketNotifier>
#include <vector>

namespace tovra {

TerminalSession::TerminalSession(const platform::PtyOptions& options, QObject* parent)
    : QObject(parent), m_screen(options.size.rows, options.size.columns),
      m_pty(platform::Pty::spawn(options)) {
    m_screen.onOutput = [this](std::string_view bytes) { send(bytes); };

    m_readNotifier = new QSocketNotifier(m_pty->masterFd(), QSocketNotifier::Read, this);
    connect(m_readNotifier, &QSocketNotifier::activated, this, &TerminalSession::readOutput);
    m_writeNotifier = new QSocketNotifier(m_pty->masterFd(), QSocketNotifier::Write, this);
    // A pty can nearly always be written to, so this notifier is on only while input waits;
    // otherwise it would fire without pause.
    m_writeNotifier->setEnabled(false);
    connect(m_writeNotifier, &QSocketNotifier::activated, this, &TerminalSession::flushInput);
    m_exitNotifier = new QSocketNotifier(m_pty->pidFd(), QSocketNotifier::Read, this);
    connect(m_exitNotifier, &QSocketNotifier::activated, this, &TerminalSession::childExited);

    m_settleTimer.setSingleShot(true);
    m_settleTimer.setInterval(120);
    connect(&m_settleTimer, &QTimer::timeout, this, &TerminalSession::outputSettled);
}

TerminalSession::~TerminalSession() {
    // The notifiers go before the descriptors they watch.
    delete m_readNotifier;
    delete m_writeNotifier;
    delete m_exitNotifier;
    // m_screen is destroyed after m_pty and m_input, so its callback must no longer reach them.
    m_screen.onOutput = nullptr;
}

void TerminalSession::send(std::string_view bytes) {
    if (m_finished || bytes.empty())
        return;
    m_input.append(bytes);
    flushInput();
}

void TerminalSession::flushInput() {
    if (pendingInput() > 0) {
        // m_inputStart marks how much of m_input is already written.
        const auto result = m_pty->write(std::string_view(m_input).substr(m_inputStart));
        m_inputStart += result.bytes;
        if (result.closed) {
            m_input.clear();
            m_inputStart = 0;
        }
    }
    if (m_inputStart == m_input.size()) {
        m_input.clear();
        m_inputStart = 0;
    } else if (m_inputStart > 1 << 20) {
        // Erasing shifts all the bytes that remain, so it waits until more than 1 MiB has been
        // written.
        m_input.erase(0, m_inputStart);
        m_inputStart = 0;
    }
    if (m_writeNotifier)
        m_writeNotifier->setEnabled(pendingInput() > 0 && !m_finished);
}

void TerminalSession::readOutput() {
    std::vector<char> buffer(readChunk);
    const auto result = m_pty->read(buffer.data(), buffer.size());
    // A closed pty stays readable and would wake the event loop again and again.
    if (result.closed)
        m_readNotifier->setEnabled(false); // the program's end comes through the pidfd
    if (result.bytes == 0)
        return;
    m_screen.write(std::string_view(buffer.data(), result.bytes));
    // Restarts the 120 ms, so outputSettled() comes after the last of a series of reads.
    m_settleTimer.start();
    Q_EMIT screenChanged();
}

void TerminalSession::resize(int rows, int columns) {
    m_screen.resize(rows, columns);
    // Takes the size from the screen, so that the program and the screen agree on it.
    m_pty->resize({m_screen.rows(), m_screen.columns()});
    Q_EMIT screenChanged();
}

void TerminalSession::childExited() {
    // The pidfd stays readable once the program has ended.
    m_exitNotifier->setEnabled(false);
    // What the program wrote last is still in the pty; a background job may keep writing, so read a
    // bounded amount.
    std::vector<char> buffer(readChunk);
    // At most 16 reads of 64 KiB, 1 MiB in all.
    for (int i = 0; i < 16; ++i) {
        const auto result = m_pty->read(buffer.data(), buffer.size());
        if (result.bytes > 0)
            m_screen.write(std::string_view(buffer.data(), result.bytes));
        if (result.bytes == 0 || result.closed)
            break;
    }
    const int status = m_pty->tryReap().value_or(0);
    // Set before the signals, so that their receivers find isRunning() false and send() does
    // nothing.
    m_finished = true;
    m_readNotifier->setEnabled(false);
    m_writeNotifier->setEnabled(false);
    m_settleTimer.stop();
    Q_EMIT screenChanged();
    Q_EMIT finished(status);
}

} // namespace tovra
