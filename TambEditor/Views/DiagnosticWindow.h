#pragma once

#include "TambEditor/Model/Diagnostic.h"

#include <QWidget>
#include <vector>

class QTextEdit;

namespace tamb {

// A diagnostic message's range with the message, as the ruler marks it.
struct Stamp {
    TextRange range;
    Diagnostic::Message message;

    bool operator==(const Stamp&) const = default;
};

// The "Messages" pop-up: a tool window listing stamps with their letter, title and HTML description. It
// closes on Escape, on losing activation and on a mouse press elsewhere in the application.
class DiagnosticWindow : public QWidget {
    Q_OBJECT

public:
    static constexpr int panelWidth = 250;

    // Placed 5 px right of and 10 px below anchor (global coordinates), at most as high as the screen.
    DiagnosticWindow(const std::vector<Stamp>& stamps, QPoint anchor, QWidget* parent = nullptr);
    ~DiagnosticWindow() override;

    // The shown text as HTML, for checks.
    QString html() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QTextEdit* text = nullptr;
    bool wasActive = false;
};

} // namespace tamb
