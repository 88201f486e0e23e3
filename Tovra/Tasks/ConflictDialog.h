#pragma once

#include "Tovra/Tasks/DialogKeys.h"
#include "Tovra/Tasks/TaskDialogHost.h"
#include "TovraApi/FileModel/FileInfo.h"

#include <QDialog>
#include <functional>
#include <string>

class QCheckBox;
class QHBoxLayout;
class QLabel;
class QPushButton;

namespace tovra {

class Metrics;

// What the two conflict dialogs share: the item being copied (the new item) and the item that exists at
// the destination, side by side with name, date and size, and full path; the "Apply to all" checkbox (A);
// a row of buttons with their letters, Abort last with Escape; Return presses
// the button made default.
class ConflictDialog : public QDialog {
public:
    // The name line: the source's name, or "<source name> → <target name>" when the names differ.
    static QString nameLine(const FileInfo& source, const FileInfo& target);

    const FileInfo& source() const { return m_source; }
    const FileInfo& target() const { return m_target; }

    QLabel* fileName() const { return m_fileName; }
    QLabel* existingInfo() const { return m_existingInfo; }
    QLabel* existingPath() const { return m_existingPath; }
    QLabel* newInfo() const { return m_newInfo; }
    QLabel* newPath() const { return m_newPath; }
    QCheckBox* applyToAll() const { return m_applyToAll; }
    QPushButton* abortButton() const { return m_abort; }
    const DialogKeys& keys() const { return *m_keys; }

protected:
    // infoLine gives the date and size line of an item.
    ConflictDialog(FileInfo source, FileInfo target, const QString& title,
                   const std::function<QString(const FileInfo&)>& infoLine,
                   DialogKeys::OverlayLookup overlay);

    // Adds the next button of the row: pressing it or its letter calls chosen() and closes the dialog.
    QPushButton* addChoice(const QString& title, QChar letter, std::function<void()> chosen);
    // Adds Abort, which closes the dialog without a choice; Escape and closing the window press it.
    void addAbort();

    // Runs the dialog through the host. False when the dialog was not shown (another task dialog is open)
    // or was destroyed while it ran; the caller then answers Abort without touching the dialog.
    bool runThroughHost(const TaskDialogHost::Runner& runner, const char* what);

private:
    FileInfo m_source;
    FileInfo m_target;
    QLabel* m_fileName = nullptr;
    QLabel* m_existingInfo = nullptr;
    QLabel* m_existingPath = nullptr;
    QLabel* m_newInfo = nullptr;
    QLabel* m_newPath = nullptr;
    QCheckBox* m_applyToAll = nullptr;
    QPushButton* m_abort = nullptr;
    QHBoxLayout* m_buttons = nullptr;
    DialogKeys* m_keys = nullptr;
};

} // namespace tovra
