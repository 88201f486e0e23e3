/*
 * Ties a shell session to the widget that shows it, and keeps the shell's folder and the pane's in
 * step. Input reported by the view decides whether a line counts as typed; the session's signals
 * drive repainting, folder following and the notice that the shell ended. changeFolder and
 * followShellFolder share the pane's folder and the flag for an expected cd, so that a move made
 * for the pane is not reported back to it. Both act only on an idle shell.
 */
#include "Tovra/Terminal/VtermPaneTerminal.h"

#include "Platform/Text/Utf8.h"
#include "Tovra/Terminal/TerminalSession.h"
#include "TovraApi/FileModel/FileSystem.h"
#include "TovraApi/UI/PaneTerminalDelegate.h"

#include <QKeyEvent>

namespace tovra {

VtermPaneTerminal::VtermPaneTerminal(Options options) : m_options(std::move(options)) {
    platform::PtyOptions pty;
    pty.argv = {m_options.shell};
    pty.environment = m_options.environment;
    pty.folder = m_options.folder;
    pty.fallbackFolder = m_options.homeFolder;
    // Only a starting size: gridSizeChanged resizes the session once the view knows its own grid.
    pty.size = {24, 80};
    m_session = std::make_unique<TerminalSession>(pty);
    m_paneFolder = m_options.folder;

    m_view = new TerminalView(m_session->screen());
    m_view->shortcutFilter = [this](const QKeyEvent& event) {
        if (!m_options.isTerminalHotkey || !m_options.isTerminalHotkey(event))
            return false;
        if (const auto delegate = m_delegate.lock())
            delegate->keyDown(event);
        // Taken even when the delegate is gone, so a terminal hotkey is not typed into the shell.
        return true;
    };
    m_view->onInput = [this](const QKeyEvent* event) { inputSent(event); };
    connect(m_view, &TerminalView::gridSizeChanged, this,
            [this](int rows, int columns) { m_session->resize(rows, columns); });
    connect(m_session.get(), &TerminalSession::screenChanged, m_view, &TerminalView::screenChanged);
    connect(m_session.get(), &TerminalSession::outputSettled, this, &VtermPaneTerminal::followShellFolder);
    connect(m_session.get(), &TerminalSession::finished, this, [this] {
        if (const auto delegate = m_delegate.lock())
            delegate->terminalClosed();
    });
    reloadConfiguration();
}

VtermPaneTerminal::~VtermPaneTerminal() {
    // The view refers to the session's screen and its callbacks capture this, so it has to go
    // before the members do. If something else deleted the widget already, the QPointer is null
    // and the delete does nothing.
    delete m_view.data();
}

QWidget* VtermPaneTerminal::view() const {
    return m_view;
}

bool VtermPaneTerminal::hasRunningProcess() const {
    return m_session->isRunning();
}

// Input still waiting to be sent counts as busy: a command typed now would land behind it.
bool VtermPaneTerminal::shellIsIdle() const {
    return m_session->isRunning() && !m_lineTyped && m_session->pendingInput() == 0 &&
           m_session->pty().childInForeground();
}

void VtermPaneTerminal::inputSent(const QKeyEvent* event) {
    if (!event) {
        m_lineTyped = true; // a paste
        return;
    }
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    const int key = event->key();
    // Enter runs the line; Ctrl+C drops it, Ctrl+U erases it.
    if (key == Qt::Key_Return || key == Qt::Key_Enter || (ctrl && (key == Qt::Key_C || key == Qt::Key_U)))
        m_lineTyped = false;
    else
        m_lineTyped = true;
}

std::optional<std::string> VtermPaneTerminal::changeFolderCommand(const std::string& path) {
    if (path.empty())
        return std::nullopt;
    // The -- keeps a path that starts with a dash from being read as an option.
    std::string command = " cd -- '";
    for (std::size_t i = 0; i < path.size();) {
        const auto byte = static_cast<unsigned char>(path[i]);
        if (byte < 0x20 || byte == 0x7f)
            return std::nullopt;
        const std::size_t length = platform::text::utf8SequenceLength(path, i);
        if (length == 0)
            return std::nullopt;
        // A quote cannot be escaped inside single quotes, so the string is closed, an escaped
        // quote added and the string opened again: /a/it's is typed as '/a/it'\''s'.
        if (path[i] == '\'')
            command += "'\\''";
        else
            command.append(path, i, length);
        i += length;
    }
    command += "'\r";
    return command;
}

void VtermPaneTerminal::changeFolder(const File& folder) {
    if (!folder.fileSystem() || !folder.fileSystem()->isLocal())
        return;
    const std::string& path = folder.path().rawValue();
    const auto command = changeFolderCommand(path);
    if (!command || !shellIsIdle())
        return;
    // Set before the early return below: the pane shows this folder even when the shell is there
    // already and needs no cd.
    m_paneFolder = path;
    if (m_session->pty().childFolder() == path)
        return;
    // Tells followShellFolder that the next new folder it sees is the result of this command.
    m_expectingCd = true;
    m_session->send(*command);
}

void VtermPaneTerminal::followShellFolder() {
    if (!shellIsIdle())
        return;
    const auto folder = m_session->pty().childFolder();
    if (!folder)
        return;
    if (folder == m_shellFolder) {
        m_expectingCd = false; // the cd did not happen (or had happened already)
        return;
    }
    // For example, a shell starting in /home/a has that folder recorded without a report; after
    // the user's own cd /tmp, the next settled output finds /tmp and reports it.
    const bool first = !m_shellFolder.has_value();
    m_shellFolder = folder;
    // The folder the shell started in, or went to for the pane, is the pane's already (perhaps under
    // another name: /proc gives the path with links resolved).
    if (first || m_expectingCd) {
        m_expectingCd = false;
        return;
    }
    if (*folder == m_paneFolder || !m_options.localFileSystem)
        return;
    m_paneFolder = *folder;
    if (const auto delegate = m_delegate.lock())
        delegate->terminalChangedFolder(m_options.localFileSystem->get(Path::get(*folder)));
}

// Both clears come before the key is sent, so that the new prompt is drawn on an empty screen.
void VtermPaneTerminal::clearBuffer() {
    TerminalScreen& screen = m_session->screen();
    screen.clearScrollback();
    screen.clearScreen();
    // A line editor redraws its prompt on Ctrl-L; a shell reading plain lines would take it as part of the
    // next command, so it gets an empty line instead.
    if (shellIsIdle())
        m_session->send(m_session->pty().canonicalInput() ? "\r" : "\x0c");
    if (m_view)
        m_view->screenChanged();
}

void VtermPaneTerminal::clearScrollBuffer() {
    m_session->screen().clearScrollback();
    if (m_view) {
        // The lines the view may have been scrolled back to are gone, so it returns to the bottom.
        m_view->setScrollOffset(0);
        m_view->screenChanged();
    }
}

void VtermPaneTerminal::reloadConfiguration() {
    if (!m_view || !m_options.colors)
        return;
    if (const auto colors = m_options.colors())
        m_view->setColors(*colors);
}

} // namespace tovra
