#pragma once

#include "Tovra/UI/SheetWindow.h"
#include "TovraApi/UI/TovraWindowController.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPointer>
#include <QPushButton>
#include <memory>

namespace tovra {

class Updater;

// The update settings sheet: automatic checks on or off and the channel (item 0 "Regular", item 1 "Beta"),
// and a line saying that the system's package manager updates Tovra, so that neither does anything here.
// It shows the current values when made and writes them only on Apply; Cancel and Escape write nothing.
// Registered like every window controller until its sheet has closed. Main thread.
class UpdateSettingsWindowController final : public TovraWindowController {
public:
    // The sheet's parent is the window it is shown on.
    UpdateSettingsWindowController(std::shared_ptr<Updater> updater, QWidget* parent);

    // Begins the sheet on its parent (window-modal); centred on the screen when it has no parent.
    void showWindow();
    void onApplyButtonPressed();
    void onCancelButtonPressed();

    QCheckBox* checkForUpdatesSwitch() const { return m_checkForUpdatesSwitch; }
    QComboBox* updateChannelButton() const { return m_updateChannelButton; }
    QPushButton* applyButton() const { return m_applyButton; }
    SheetWindow* sheet() const { return m_sheet; }

private:
    // The window until showWindow() hands it to the base (which follows it only once the controller is
    // shared).
    std::unique_ptr<QWidget> m_unshownWindow;
    std::shared_ptr<Updater> m_updater;
    QPointer<SheetWindow> m_sheet;
    QPointer<QCheckBox> m_checkForUpdatesSwitch;
    QPointer<QComboBox> m_updateChannelButton;
    QPointer<QPushButton> m_applyButton;
};

} // namespace tovra
