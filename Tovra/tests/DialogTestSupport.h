#pragma once

#include "Tovra/tests/WidgetApplication.h"
#include "TovraApi/FileModel/File.h"
#include "TovraApi/FileModel/FileInfo.h"
#include "TovraApi/Plugins/Metrics.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <sys/stat.h>

namespace tovra::test {

using WidgetTestApplication = WidgetApplication;

// "date <seconds>" and "<bytes> B"; a negative size has no text.
class TextMetrics final : public Metrics {
public:
    std::string formatDate(std::int64_t seconds) const override { return "date " + std::to_string(seconds); }
    std::string formatSize(std::int64_t bytes) const override {
        return bytes < 0 ? std::string() : std::to_string(bytes) + " B";
    }
};

inline FileInfo fileInfo(const char* path, bool folder, std::int64_t size = 0, std::int64_t modified = 0) {
    FileInfo info(File(nullptr, Path::get(path), {}));
    info.fields = FileInfoFields::mode | FileInfoFields::size | FileInfoFields::dateModified;
    info.mode = folder ? S_IFDIR | 0755 : S_IFREG | 0644;
    info.size = size;
    info.dateModified = modified;
    return info;
}

// Sends a key press and release to the widget that has the focus in `window` (or the window itself), as
// the keyboard would: what the focused control ignores travels up to its parents.
inline void pressKey(QWidget& window, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* target = window.focusWidget() ? window.focusWidget() : &window;
    QString text;
    if (key >= Qt::Key_A && key <= Qt::Key_Z && !(modifiers & ~Qt::ShiftModifier))
        text = QChar(modifiers & Qt::ShiftModifier ? key : key - Qt::Key_A + 'a');
    else if (key == Qt::Key_Space)
        text = QStringLiteral(" ");
    else if (key == Qt::Key_Escape)
        text = QChar(0x1b);
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(target, &release);
}

// Acts on the next modal dialog once its modal loop runs. Hang guard: a dialog still open after a few
// seconds is rejected and the test fails.
inline void whenDialogRuns(std::function<void(QDialog&)> act) {
    QTimer::singleShot(0, [act = std::move(act)] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr) << "no modal dialog runs";
        // Taken before act, which may delete the dialog (with its window).
        const QPointer<QDialog> watched(dialog);
        act(*dialog);
        QTimer::singleShot(10000, [guard = watched] {
            if (guard && guard->isVisible()) {
                ADD_FAILURE() << "the dialog stayed open";
                guard->reject();
            }
        });
    });
}

} // namespace tovra::test
