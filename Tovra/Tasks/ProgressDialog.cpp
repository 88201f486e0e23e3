/*
 * Runs a progress sheet whose widgets are built on first use, shown at once or after a delay,
 * updated from any thread and closed for good. m_view holds the widgets for the object's whole
 * life, while m_window is set only while the sheet is shown. Cancel, Escape and close() all end in
 * closeOnMain(), and once m_closed is set nothing clears it. Timers, queued calls and signal
 * handlers hold weak pointers, so none of them keeps the object alive.
 */
#include "Tovra/Tasks/ProgressDialog.h"

#include "Platform/Dispatch/MainQueue.h"
#include "Platform/Dispatch/MainTimers.h"
#include "Tovra/UI/SheetWindow.h"
#include "TovraApi/UI/WindowContext.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <utility>

namespace tovra {

std::shared_ptr<ProgressDialog> ProgressDialog::make(const std::shared_ptr<WindowContext>& window,
                                                     std::string title) {
    // The constructor is private, so make_shared cannot reach it. A shared_ptr must own the
    // object, or weak_from_this() would give empty pointers and the callbacks would do nothing.
    return std::shared_ptr<ProgressDialog>(new ProgressDialog(window, std::move(title)));
}

ProgressDialog::ProgressDialog(const std::shared_ptr<WindowContext>& window, std::string title)
    : m_windowContext(window), m_titleText(std::move(title)) {}

ProgressDialog::~ProgressDialog() {
    // Null when the view was never built, or when the window that became its parent has already
    // deleted it.
    if (!m_view)
        return;
    // The last owner may let go on its own thread; widgets die on the main thread.
    if (platform::MainQueue::isMainThread())
        delete m_view.data();
    else
        m_view->deleteLater();
}

void ProgressDialog::loadView() {
    if (m_view)
        return;
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(20, 12, 20, 16);
    m_status = new QLabel(content);
    m_status->setTextFormat(Qt::PlainText);
    m_status->setMinimumWidth(360);
    m_progressBar = new QProgressBar(content);
    m_progressBar->setTextVisible(false);
    // A range of 0 to 0 makes QProgressBar show its busy animation.
    m_progressBar->setRange(0, m_isIndeterminate ? 0 : m_maximum);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), content);
    // Keeps Return from pressing Cancel as an automatic default button.
    m_cancel->setAutoDefault(false);
    layout->addWidget(m_status);
    layout->addWidget(m_progressBar);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons);

    auto* view = new SheetWindow(QString::fromStdString(m_titleText), content);
    // CustomizeWindowHint with only a title leaves out the close button, so the user ends the
    // sheet with Cancel or Escape.
    view->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    m_title = view->titleLabel();
    // Escape rejects the dialog: the same as Cancel.
    QObject::connect(view, &QDialog::rejected, view, [weak = weak_from_this()] {
        if (const auto self = weak.lock())
            self->close();
    });
    QObject::connect(m_cancel, &QPushButton::clicked, view, &QDialog::reject);
    // However the dialog ends, m_window is cleared, which is what window() and show() go by.
    QObject::connect(view, &QDialog::finished, view, [weak = weak_from_this()] {
        if (const auto self = weak.lock())
            self->m_window = nullptr;
    });
    m_view = view;
}

QLabel* ProgressDialog::titleLabel() {
    loadView();
    return m_title;
}
QLabel* ProgressDialog::status() {
    loadView();
    return m_status;
}
QProgressBar* ProgressDialog::progressBar() {
    loadView();
    return m_progressBar;
}
QPushButton* ProgressDialog::cancelButton() {
    loadView();
    return m_cancel;
}

void ProgressDialog::show() {
    if (m_window || closed())
        return;
    loadView();
    QWidget* parent = nullptr;
    if (const auto window = m_windowContext.lock())
        parent = window->nativeWindow();
    if (parent) {
        // The flags are passed again because setParent() without them would turn the dialog into a
        // plain child widget. From here on the parent window deletes the view when it dies, which
        // is why m_view is a QPointer.
        m_view->setParent(parent->window(), m_view->windowFlags());
        m_window = m_view;
        m_view->open(); // window-modal
        return;
    }
    m_window = m_view;
    m_view->setWindowModality(Qt::ApplicationModal);
    m_view->show();
}

void ProgressDialog::show(std::int64_t afterSeconds) {
    // Spares a needless timer. A timer already started is not cancelled.
    if (m_window || closed())
        return;
    platform::runAfter(std::chrono::seconds(afterSeconds), [weak = weak_from_this()] {
        // show() checks again: a dialog closed meanwhile is never shown.
        if (const auto self = weak.lock())
            self->show();
    });
}

void ProgressDialog::setIndeterminate(bool indeterminate) {
    // Set before loadView(), so that a view built now starts with the right range. Leaving the
    // busy mode restores m_maximum, which update() keeps current in the meantime.
    m_isIndeterminate = indeterminate;
    loadView();
    m_progressBar->setRange(0, indeterminate ? 0 : m_maximum);
}

void ProgressDialog::update(const std::string& status, std::int64_t progress, std::int64_t total) {
    if (!platform::MainQueue::isMainThread()) {
        // The status is captured as a copy, since the caller's string may be gone when the main
        // queue gets here.
        platform::MainQueue::shared().async([weak = weak_from_this(), status, progress, total] {
            if (const auto self = weak.lock())
                self->update(status, progress, total);
        });
        return;
    }
    // An update queued before the sheet was closed can arrive after it and is dropped here.
    if (closed())
        return;
    loadView();
    const auto text = QString::fromStdString(status);
    if (m_status->text() != text)
        m_status->setText(text);
    // QProgressBar counts in int, so a total of 5,000,000,000 becomes 2,147,483,647 and a negative
    // one becomes 0.
    const int maximum = static_cast<int>(std::clamp<std::int64_t>(total, 0, INT32_MAX));
    if (maximum != m_maximum) {
        m_maximum = maximum;
        if (!m_isIndeterminate)
            m_progressBar->setRange(0, maximum);
    }
    // Kept within the range: a progress of 120 with a total of 100 shows as 100.
    m_progressBar->setValue(static_cast<int>(std::clamp<std::int64_t>(progress, 0, maximum)));
}

void ProgressDialog::close() {
    platform::runOnMainThread([weak = weak_from_this()] {
        if (const auto self = weak.lock())
            self->closeOnMain();
    });
}

void ProgressDialog::closeOnMain() {
    // The first call sets the flag and goes on. Its done() emits rejected, which calls close()
    // again; that second pass finds the flag set and m_window null, and stops here.
    if (m_closed.exchange(true) && !m_window)
        return;
    // The progress bar belongs to the view, so its pointer may be used only while m_view is not
    // null.
    if (m_view && m_isIndeterminate)
        m_progressBar->setRange(0, m_maximum); // stops the busy animation
    // Cleared first: ending the sheet rejects the dialog, which comes back here.
    if (const QPointer<QDialog> window = std::exchange(m_window, nullptr))
        window->done(QDialog::Rejected);
}

void ProgressDialog::dispose() {
    // m_closed and m_view stay as they are: closed() does not change, and the destructor still
    // deletes the view.
    m_window = nullptr;
}

} // namespace tovra
