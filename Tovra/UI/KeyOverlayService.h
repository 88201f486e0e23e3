#pragma once

#include "TovraApi/Plugins/Service.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <vector>

namespace tovra {

// A control that a plain key presses, with the key as the overlay shows it ("R", "Esc").
struct KeyOverlayLabel {
    QPointer<QWidget> control;
    QString key;
};

// Labels the controls of a dialog with the keys that press them while Alt is held. The application
// registers one under exactly this type; dialogs find it with getService<KeyOverlayService>(). Main thread
// only.
class KeyOverlayService : public Service {
public:
    // Told of every change of the modifier keys while `dialog` is the active window, with the dialog's
    // labelled controls. With Alt among the modifiers: (re)starts a short delay (0.25 s) after which the
    // labels show over the dialog, each beside its control. Without Alt: cancels the delay and hides
    // labels that are shown. A dialog that closes calls it once more with no modifiers; a control
    // destroyed meanwhile is skipped.
    virtual void show(QWidget* dialog, Qt::KeyboardModifiers modifiers,
                      std::vector<KeyOverlayLabel> labels) = 0;
};

} // namespace tovra
