#include "Tovra/Shell/UpdateSettingsWindowController.h"

#include "Tovra/Shell/Updater.h"
#include "Tovra/Shell/WindowGeometry.h"
#include "Tovra/State/TovraState.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace tovra {

UpdateSettingsWindowController::UpdateSettingsWindowController(std::shared_ptr<Updater> updater,
                                                               QWidget* parent)
    : m_updater(std::move(updater)) {
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    m_checkForUpdatesSwitch = new QCheckBox(QStringLiteral("Check for updates automatically"));
    m_updateChannelButton = new QComboBox;
    m_updateChannelButton->addItems({QStringLiteral("Regular"), QStringLiteral("Beta")});
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Update channel:"), m_updateChannelButton);
    layout->addWidget(m_checkForUpdatesSwitch);
    layout->addLayout(form);
    // Nothing reads the two settings on Linux: the user is told so, not left to wait for a check.
    auto* note =
        new QLabel(QStringLiteral("Tovra is installed and updated by your system's package manager: it "
                                  "never checks for updates itself, whatever is chosen here."));
    note->setWordWrap(true);
    layout->addWidget(note);
    auto* buttons = new QDialogButtonBox;
    m_applyButton = buttons->addButton(QStringLiteral("Apply"), QDialogButtonBox::AcceptRole);
    auto* cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    // Return applies from any control, Cancel included.
    m_applyButton->setAutoDefault(false);
    cancel->setAutoDefault(false);
    layout->addWidget(buttons);

    m_checkForUpdatesSwitch->setChecked(m_updater && m_updater->automaticallyChecksForUpdates());
    m_updateChannelButton->setCurrentIndex(TovraState::isBetaUser().value() ? 1 : 0);

    auto sheet = std::make_unique<SheetWindow>(QStringLiteral("Update Settings"), content, parent);
    m_sheet = sheet.get();
    // Made the default once it is the dialog's: a default button set before is forgotten when it loses the
    // focus.
    m_applyButton->setDefault(true);
    QObject::connect(m_applyButton, &QPushButton::clicked, m_sheet, [this] { onApplyButtonPressed(); });
    QObject::connect(cancel, &QPushButton::clicked, m_sheet, [this] { onCancelButtonPressed(); });
    // Escape, Apply and Cancel end the dialog; deleting it lets the registry forget the controller.
    QObject::connect(m_sheet, &QDialog::finished, m_sheet, [sheet = m_sheet] { sheet->deleteLater(); });
    m_unshownWindow = std::move(sheet);
}

void UpdateSettingsWindowController::showWindow() {
    if (m_unshownWindow)
        setWindow(std::move(m_unshownWindow));
    if (!m_sheet)
        return;
    if (!m_sheet->parentWidget())
        centerOnScreen(*m_sheet);
    m_sheet->open();
    m_applyButton->setFocus();
}

void UpdateSettingsWindowController::onApplyButtonPressed() {
    if (!m_sheet)
        return;
    if (m_updater)
        m_updater->setAutomaticallyChecksForUpdates(m_checkForUpdatesSwitch->checkState() == Qt::Checked);
    TovraState::isBetaUser().setValue(m_updateChannelButton->currentIndex() > 0);
    m_sheet->reject();
}

void UpdateSettingsWindowController::onCancelButtonPressed() {
    if (m_sheet)
        m_sheet->reject();
}

} // namespace tovra
