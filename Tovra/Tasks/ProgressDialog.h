#pragma once

#include "TovraApi/UI/IProgressDialog.h"
#include "TovraApi/Util/Disposable.h"

#include <QPointer>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

class QDialog;
class QLabel;
class QProgressBar;
class QPushButton;

namespace tovra {

class WindowContext;

// A window's progress sheet for work outside the task queue: a sheet (SheetWindow) titled with the title,
// holding a status line, a progress bar and Cancel, window-modal on the window context's nativeWindow()
// (application-modal without one) and opened without blocking. Cancel only closes it; owners learn of it by
// reading closed().
//
// show(), show(after) and the indeterminate mode belong to the main thread; update() and close() may be
// called from any thread and continue on the main queue. closed() may be read from any thread.
class ProgressDialog final : public IProgressDialog,
                             public Disposable,
                             public std::enable_shared_from_this<ProgressDialog> {
public:
    // The window context is not owned.
    static std::shared_ptr<ProgressDialog> make(const std::shared_ptr<WindowContext>& window,
                                                std::string title);
    ~ProgressDialog() override;

    // Does nothing while the sheet is shown or once closed.
    void show() override;
    // Shows it on the main queue after that many seconds (platform::runAfter), unless it has been shown or
    // closed by then.
    void show(std::int64_t afterSeconds) override;
    bool isIndeterminate() const override { return m_isIndeterminate; }
    void setIndeterminate(bool indeterminate) override;
    // A status equal to the shown one leaves the label alone; an unchanged maximum is not set again.
    void update(const std::string& status, std::int64_t progress, std::int64_t total) override;
    bool closed() const override { return m_closed.load(); }
    void close() override;

    // Forgets the sheet window without closing it.
    void dispose() override;

    // The sheet, while it is shown.
    QDialog* window() const { return m_window; }
    // The content, made on first use.
    QLabel* titleLabel();
    QLabel* status();
    QProgressBar* progressBar();
    QPushButton* cancelButton();

private:
    ProgressDialog(const std::shared_ptr<WindowContext>& window, std::string title);
    void loadView();
    void closeOnMain();

    std::weak_ptr<WindowContext> m_windowContext;
    std::string m_titleText;
    // The content, owned here unless the window it was shown on took it along; made modal and opened as
    // the sheet by show().
    QPointer<QDialog> m_view;
    QLabel* m_title = nullptr;
    QLabel* m_status = nullptr;
    QProgressBar* m_progressBar = nullptr;
    QPushButton* m_cancel = nullptr;
    QPointer<QDialog> m_window;
    std::atomic<bool> m_closed{false};
    bool m_isIndeterminate = false;
    int m_maximum = 100;
};

} // namespace tovra
