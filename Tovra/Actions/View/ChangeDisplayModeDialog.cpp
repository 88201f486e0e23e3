/*
 * Maps a display mode's id to a radio button when the sheet is made and back to an id when it
 * delivers, so both chains of comparisons must use the same strings.
 */
#include "Tovra/Actions/View/ChangeDisplayModeDialog.h"

namespace tovra {

std::shared_ptr<ChangeDisplayModeDialog> ChangeDisplayModeDialog::make(const std::string& displayMode,
                                                                       Handler handler,
                                                                       DialogKeys::OverlayLookup overlay) {
    return std::shared_ptr<ChangeDisplayModeDialog>(
        new ChangeDisplayModeDialog(displayMode, std::move(handler), std::move(overlay)));
}

// Members are initialised in the order the header declares them, so that order, not the one
// written here, decides how the radios are added.
ChangeDisplayModeDialog::ChangeDisplayModeDialog(const std::string& displayMode, Handler handler,
                                                 DialogKeys::OverlayLookup overlay)
    : RadioChoiceSheet("Change Display Mode", std::move(overlay)), m_handler(std::move(handler)),
      m_table(addRadio("Table")), m_column1(addRadio("One column")), m_column2(addRadio("Two columns")),
      m_column3(addRadio("Three columns")) {
    if (displayMode == "1column")
        m_column1->setChecked(true);
    else if (displayMode == "2column")
        m_column2->setChecked(true);
    else if (displayMode == "3column")
        m_column3->setChecked(true);
    else
        m_table->setChecked(true);
}

std::string ChangeDisplayModeDialog::selectedDisplayMode() const {
    if (m_column1->isChecked())
        return "1column";
    if (m_column2->isChecked())
        return "2column";
    if (m_column3->isChecked())
        return "3column";
    return "table";
}

void ChangeDisplayModeDialog::deliver() {
    // The handler is moved to a local first, so it stays alive while it runs even if it lets go of
    // the dialog.
    if (auto handler = std::move(m_handler))
        handler(selectedDisplayMode());
}

} // namespace tovra
