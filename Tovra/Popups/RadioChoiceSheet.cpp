/*
 * Builds the radio button view up front and wraps it in a window-modal sheet once beginSheet()
 * runs. OK and Cancel both close the sheet through reject(), so what tells them apart is whether
 * deliver() ran before dropHandler(). Either way the sheet's finished signal leads to
 * sheetDidEnd(), and m_ended then keeps the object from being shown a second time.
 */
#include "Tovra/Popups/RadioChoiceSheet.h"

#include "Tovra/UI/SheetWindow.h"
#include "TovraApi/Plugins/FrameworkGlobals.h"
#include "TovraApi/Plugins/GlobalContext.h"

#include <QDialogButtonBox>
#include <QVBoxLayout>

namespace tovra {

RadioChoiceSheet::RadioChoiceSheet(QString title, DialogKeys::OverlayLookup overlay)
    : m_title(std::move(title)), m_overlay(std::move(overlay)) {
    // The context is looked up when the function runs, not here, so one that is set after
    // construction is still found.
    if (!m_overlay)
        m_overlay = []() -> std::shared_ptr<KeyOverlayService> {
            return Internal::isGlobalContextSet() ? globalContext()->findService<KeyOverlayService>()
                                                  : nullptr;
        };
    m_view = new QWidget;
    m_layout = new QVBoxLayout(m_view);
    m_group = new QButtonGroup(m_view);
    m_group->setExclusive(true);
    auto* buttons = new QDialogButtonBox;
    m_okButton = buttons->addButton("OK", QDialogButtonBox::AcceptRole);
    m_cancelButton = buttons->addButton("Cancel", QDialogButtonBox::RejectRole);
    // Return chooses wherever the focus is: a focused button never takes the default from OK.
    m_okButton->setAutoDefault(false);
    m_cancelButton->setAutoDefault(false);
    m_okButton->setDefault(true);
    m_layout->addStretch();
    m_layout->addWidget(buttons);
    QObject::connect(m_okButton, &QPushButton::clicked, m_okButton, [this] { onOkClick(); });
    QObject::connect(m_cancelButton, &QPushButton::clicked, m_cancelButton, [this] { onCancelClick(); });
}

RadioChoiceSheet::~RadioChoiceSheet() {
    // A live sheet owns the view, so deleting both would free the view twice. Without a sheet the
    // view is deleted directly; its QPointer is null if it is already gone.
    if (m_window)
        delete m_window.data();
    else
        delete m_view.data();
}

// The last two layout entries are the stretch and the button box: the first radio sees a count of
// 2 and goes to index 0, the next sees 3 and goes to index 1.
QRadioButton* RadioChoiceSheet::addRadio(const QString& text) {
    auto* radio = new QRadioButton(text);
    m_group->addButton(radio);
    // Above the stretch and the buttons.
    m_layout->insertWidget(m_layout->count() - 2, radio);
    return radio;
}

// Needs an object owned by a shared_ptr, since shared_from_this() throws otherwise. A call while
// the sheet is shown or after it ended does nothing.
void RadioChoiceSheet::beginSheet(QWidget* parent) {
    if (m_window || m_ended)
        return;
    auto* sheet = new SheetWindow(m_title, m_view, parent);
    m_window = sheet;
    auto* keys = new DialogKeys(*sheet, m_overlay);
    keys->bindEscape(m_cancelButton);
    // The sheet's completion holds the dialog until the sheet has ended.
    QObject::connect(sheet, &QDialog::finished, sheet, [self = shared_from_this(), sheet] {
        self->sheetDidEnd();
        sheet->deleteLater();
    });
    sheet->open();
    if (m_okButton->isEnabled())
        m_okButton->setFocus();
    else
        m_cancelButton->setFocus();
}

void RadioChoiceSheet::onOkClick() {
    if (m_ended || !m_window || !m_okButton->isEnabled())
        return;
    // Set before deliver(), so that a second OK arriving while the handler runs returns early.
    m_ended = true;
    deliver();
    dropHandler();
    m_window->reject();
}

void RadioChoiceSheet::onCancelClick() {
    // Before the sheet begins, Cancel leaves m_ended alone, and the sheet can still be shown.
    if (!m_window)
        return;
    m_ended = true;
    dropHandler();
    m_window->reject();
}

void RadioChoiceSheet::sheetDidEnd() {
    m_ended = true;
    dropHandler();
    // The sheet deletes itself, and the view with it.
    m_window = nullptr;
}

} // namespace tovra
