#pragma once

#include <QWidget>

class QKeyEvent;

namespace tovra {

// A top-level window that closes on Escape.
class CancellableWindow : public QWidget {
    Q_OBJECT

public:
    explicit CancellableWindow(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::Window);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

} // namespace tovra
