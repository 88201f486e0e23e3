#pragma once

#include "Tovra/Terminal/TerminalView.h"
#include "TovraApi/UI/PaneTerminal.h"

#include <QPointer>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QKeyEvent;

namespace tovra {

class FileSystem;
class TerminalSession;

// A pane's terminal: the user's shell on a pty, shown by a TerminalView.
//
// Folder following: changeFolder types " cd -- '<path>'" when the shell is idle (in the foreground of its
// pty, with nothing typed on its line) and in another folder. Paths with control characters or that are
// not valid UTF-8 are never typed: the line discipline and the line editor would act on them. Back: when
// output settles and the idle shell is in a new folder, the delegate hears terminalChangedFolder, unless
// that folder came from changeFolder.
class VtermPaneTerminal final : public QObject, public PaneTerminal {
    Q_OBJECT
public:
    struct Options {
        std::string shell; // the program, run without arguments
        std::vector<std::string> environment;
        std::string folder; // where it starts; the home folder when it cannot
        std::string homeFolder;
        std::shared_ptr<FileSystem> localFileSystem; // for the folders reported back
        // Whether the application binds the key to an action that works in a terminal.
        std::function<bool(const QKeyEvent&)> isTerminalHotkey;
        // The colours of the current theme; none keeps the widget's palette.
        std::function<std::optional<TerminalColors>()> colors;
    };

    // Starts the shell; throws std::system_error when it cannot.
    explicit VtermPaneTerminal(Options options);
    // Hangs the shell's group up; it is reaped in the background and killed after a second if needed.
    ~VtermPaneTerminal() override;

    std::weak_ptr<PaneTerminalDelegate> delegate() const override { return m_delegate; }
    void setDelegate(std::weak_ptr<PaneTerminalDelegate> delegate) override {
        m_delegate = std::move(delegate);
    }
    QWidget* view() const override;
    bool hasRunningProcess() const override;
    void changeFolder(const File& folder) override;
    // Clears the screen and the scrollback, and lets an idle shell draw its prompt again.
    void clearBuffer() override;
    void clearScrollBuffer() override;
    void reloadConfiguration() override;

    TerminalSession& session() { return *m_session; }
    TerminalView* terminalView() const { return m_view; }
    // The shell is in the foreground of its pty and nothing was typed on its line.
    bool shellIsIdle() const;

    // The text typed to move the shell to path, or none for a path that must not be typed.
    static std::optional<std::string> changeFolderCommand(const std::string& path);

private:
    void inputSent(const QKeyEvent* event);
    void followShellFolder();

    Options m_options;
    std::unique_ptr<TerminalSession> m_session;
    QPointer<TerminalView> m_view;
    std::weak_ptr<PaneTerminalDelegate> m_delegate;
    bool m_lineTyped = false;
    // The shell's folder as last seen, and the folder the pane shows as far as the terminal knows.
    std::optional<std::string> m_shellFolder;
    std::string m_paneFolder;
    bool m_expectingCd = false;
};

} // namespace tovra
