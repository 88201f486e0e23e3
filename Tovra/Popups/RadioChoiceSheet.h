#pragma once

#include "Tovra/Tasks/DialogKeys.h"
#include "Tovra/UI/SheetWindow.h"

#include <QButtonGroup>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QString>
#include <memory>

class QVBoxLayout;

namespace tovra {

// The frame of a sheet that offers one choice among radio buttons, with OK and Cancel: the view is built
// at once, the sheet when it begins. OK calls onOk() at most once, and never after the sheet ended; Return
// presses OK wherever the focus is, Escape cancels; Alt hands the buttons to the key overlay. While shown,
// the sheet holds the dialog. Main thread only.
class RadioChoiceSheet : public std::enable_shared_from_this<RadioChoiceSheet> {
public:
    RadioChoiceSheet(const RadioChoiceSheet&) = delete;
    RadioChoiceSheet& operator=(const RadioChoiceSheet&) = delete;
    virtual ~RadioChoiceSheet();

    // Shows the sheet on parent (a window-modal dialog), OK focused when enabled, else Cancel.
    void beginSheet(QWidget* parent);
    void onOkClick();
    void onCancelClick();

    SheetWindow* window() const { return m_window; }
    QPushButton* okButton() const { return m_okButton; }
    QPushButton* cancelButton() const { return m_cancelButton; }
    QButtonGroup* radioGroup() const { return m_group; }

protected:
    // Without an overlay lookup, the global context's service when there is one.
    RadioChoiceSheet(QString title, DialogKeys::OverlayLookup overlay);
    QRadioButton* addRadio(const QString& text);
    // Where subclasses put controls below the radio buttons.
    QVBoxLayout* layout() const { return m_layout; }
    // Calls the handler with the choice; run once, on OK.
    virtual void deliver() = 0;
    // Drops the handler when the sheet has ended.
    virtual void dropHandler() = 0;

private:
    void sheetDidEnd();

    QString m_title;
    DialogKeys::OverlayLookup m_overlay;
    QPointer<QWidget> m_view;
    QVBoxLayout* m_layout;
    QPointer<QButtonGroup> m_group;
    QPointer<QPushButton> m_okButton;
    QPointer<QPushButton> m_cancelButton;
    QPointer<SheetWindow> m_window;
    bool m_ended = false;
};

} // namespace tovra
