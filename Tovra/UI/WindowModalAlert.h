#pragma once

#include <QMessageBox>
#include <QWidget>

namespace tovra {

// Makes the alert modal on the window of parent; an alert without a parent stays application-modal.
inline void makeWindowModal(QMessageBox& alert, QWidget* parent) {
    if (!parent)
        return;
    alert.setParent(parent->window(), alert.windowFlags());
    alert.setWindowModality(Qt::WindowModal);
}

} // namespace tovra
