/*
 * Offers the choices for a file whose target exists and turns the pressed button into an answer.
 * Each button's callback only stores its resolution in m_result; the base class closes the dialog,
 * and runModal() then reads the stored value. Abort stores nothing, so an empty result means
 * Abort.
 */
#include "Tovra/Tasks/OnFileExistsDialog.h"

#include "TovraApi/Plugins/Metrics.h"

#include <QCheckBox>
#include <QPushButton>

namespace tovra {

// Static because the base constructor receives it before this class's own members exist. A date
// text "today" and a size text "3 KB" give "today, 3 KB".
QString OnFileExistsDialog::infoLine(const FileInfo& item, const Metrics& metrics) {
    const auto date = QString::fromStdString(metrics.formatDate(item.dateModified));
    const auto size =
        item.isFolder() ? QStringLiteral("folder") : QString::fromStdString(metrics.formatSize(item.size));
    return date + QStringLiteral(", ") + size;
}

// The lambda holds the metrics by reference, so the caller must keep them alive while the dialog
// may use it.
OnFileExistsDialog::OnFileExistsDialog(FileInfo source, FileInfo target, const Metrics& metrics,
                                       DialogKeys::OverlayLookup overlay)
    : ConflictDialog(
          std::move(source), std::move(target), QStringLiteral("File already exists"),
          [&metrics](const FileInfo& item) { return infoLine(item, metrics); }, std::move(overlay)) {
    addChoice(QStringLiteral("Replace"), u'R', [this] { m_result = FileExistsResolution::replace; });
    addChoice(QStringLiteral("Replace if newer"), u'N',
              [this] { m_result = FileExistsResolution::replaceIfNewer; });
    m_replaceIfSizeDifferent = addChoice(QStringLiteral("Replace if size different"), u'D',
                                         [this] { m_result = FileExistsResolution::replaceIfSizeDifferent; });
    addChoice(QStringLiteral("Add suffix"), u'X', [this] { m_result = FileExistsResolution::addSuffix; });
    // Return skips: the one choice that changes nothing on disk.
    addChoice(QStringLiteral("Skip"), u'S', [this] {
        m_result = FileExistsResolution::skip;
    })->setDefault(true);
    addChoice(QStringLiteral("Retry"), u'T', [this] { m_result = FileExistsResolution::ask; });
    addAbort();
    // Comes after addAbort(), which makes the button.
    abortButton()->setFocus();
}

ConflictAnswer<FileExistsResolution> OnFileExistsDialog::runModal(const TaskDialogHost::Runner& runner) {
    // On false the dialog may already be destroyed, so neither m_result nor the checkbox may be
    // read.
    if (!runThroughHost(runner, "file conflict"))
        return {};
    // Pressing N with the box checked gives replaceIfNewer and true.
    return {m_result, applyToAll()->isChecked()};
}

} // namespace tovra
