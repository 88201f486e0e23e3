#pragma once

#include "Tovra/Popups/RadioChoiceSheet.h"

#include <functional>
#include <string>

namespace tovra {

// The sheet "Change Display Mode": the table or one, two or three name columns. OK hands the chosen
// mode's id ("table", "1column", "2column", "3column") to the handler.
class ChangeDisplayModeDialog final : public RadioChoiceSheet {
public:
    using Handler = std::function<void(const std::string& displayMode)>;

    // The radio of displayMode is on; any id other than the column ones turns on the table.
    static std::shared_ptr<ChangeDisplayModeDialog> make(const std::string& displayMode, Handler handler,
                                                         DialogKeys::OverlayLookup overlay = {});

    // The first column radio that is on, else "table".
    std::string selectedDisplayMode() const;

    QRadioButton* tableDisplayMode() const { return m_table; }
    QRadioButton* column1DisplayMode() const { return m_column1; }
    QRadioButton* column2DisplayMode() const { return m_column2; }
    QRadioButton* column3DisplayMode() const { return m_column3; }

private:
    ChangeDisplayModeDialog(const std::string& displayMode, Handler handler,
                            DialogKeys::OverlayLookup overlay);
    void deliver() override;
    void dropHandler() override { m_handler = nullptr; }

    Handler m_handler;
    QRadioButton* m_table;
    QRadioButton* m_column1;
    QRadioButton* m_column2;
    QRadioButton* m_column3;
};

} // namespace tovra
