#pragma once

#include "Tovra/UI/KeyOverlayService.h"

#include <QAbstractButton>
#include <QChar>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <vector>

class QDialog;

namespace tovra {

// The plain-letter keys of a task dialog: each key presses (or, for a checkbox, toggles) its control, shown
// underlined in the control's title. A key counts only without Ctrl, Alt or Super (Shift and caps lock are
// allowed, so a letter works in either case); Escape stays the dialog's reject(). Installed as an event
// filter on the dialog, which sees the keys that its focused control does not take.
//
// With an overlay lookup, every press and release of Alt is also told to the key overlay, with the dialog's
// controls and their keys; closing the dialog hides the overlay again.
class DialogKeys final : public QObject {
public:
    using OverlayLookup = std::function<std::shared_ptr<KeyOverlayService>()>;

    explicit DialogKeys(QDialog& dialog, OverlayLookup overlay = {});

    // Binds the letter to the control and marks it in the control's title (its first occurrence, in
    // either case, or the title gains " (X)").
    void bind(QAbstractButton* control, QChar letter);

    // The control that Escape presses (through the dialog's reject()), labelled "Esc" in the overlay.
    void bindEscape(QAbstractButton* control) { m_escape = control; }

    // The letter that a control answers to, or a null QChar.
    QChar key(const QAbstractButton* control) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Binding {
        QPointer<QAbstractButton> control;
        QChar letter;
    };
    void tellOverlay(Qt::KeyboardModifiers modifiers);

    QDialog& m_dialog;
    OverlayLookup m_overlay;
    std::vector<Binding> m_bindings;
    QPointer<QAbstractButton> m_escape;
    bool m_overlayTold = false;
};

} // namespace tovra
