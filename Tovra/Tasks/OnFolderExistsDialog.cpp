/*
 * Offers the choices for a folder conflict and turns the pressed button into an answer kept in
 * m_result until runModal() returns it. Merge is always created but withdrawn unless both items
 * are folders. No overlay lookup is passed on, so Alt shows no key labels here.
 */
#include "Tovra/Tasks/OnFolderExistsDialog.h"

#include "TovraApi/Plugins/Metrics.h"

#include <QCheckBox>
#include <QPushButton>

namespace tovra {

QString OnFolderExistsDialog::infoLine(const FileInfo& item, const Metrics& metrics) {
    auto line = QString::fromStdString(metrics.formatDate(item.dateModified));
    if (!item.isFolder()) {
        const auto size = metrics.formatSize(item.size);
        // An empty size text leaves out the comma as well, so the line is then the date alone.
        if (!size.empty())
            line += QStringLiteral(", ") + QString::fromStdString(size);
    }
    return line;
}

OnFolderExistsDialog::OnFolderExistsDialog(FileInfo source, FileInfo target, const Metrics& metrics)
    : ConflictDialog(std::move(source), std::move(target), QStringLiteral("Folder already exists"),
                     [&metrics](const FileInfo& item) { return infoLine(item, metrics); }, {}) {
    addChoice(QStringLiteral("Replace"), u'R', [this] { m_result = FolderExistsResolution::replace; });
    m_merge = addChoice(QStringLiteral("Merge"), u'M', [this] { m_result = FolderExistsResolution::merge; });
    // Return skips: the one choice that changes nothing on disk.
    addChoice(QStringLiteral("Skip"), u'S', [this] {
        m_result = FolderExistsResolution::skip;
    })->setDefault(true);
    addChoice(QStringLiteral("Retry"), u'T', [this] { m_result = FolderExistsResolution::ask; });
    addAbort();
    // Needs this->: the parameters of the same names hide the accessors and have already been
    // moved from.
    if (!(this->source().isFolder() && this->target().isFolder())) {
        // DialogKeys passes over a hidden or disabled control, so the letter M does nothing
        // either.
        m_merge->setVisible(false);
        m_merge->setEnabled(false);
    }
    abortButton()->setFocus();
}

ConflictAnswer<FolderExistsResolution> OnFolderExistsDialog::runModal(const TaskDialogHost::Runner& runner) {
    // After false no member may be touched, since the dialog may be gone.
    if (!runThroughHost(runner, "folder conflict"))
        return {};
    return {m_result, applyToAll()->isChecked()};
}

} // namespace tovra
