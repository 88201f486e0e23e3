#include "Tovra/UI/SheetWindow.h"

#include "TovraApi/Configuration/Configuration.h"
#include "TovraApi/Plugins/FrameworkGlobals.h"
#include "TovraApi/Theme/Theme.h"
#include "TovraApi/Theme/ThemeAppearance.h"
#include "TovraApi/UI/ApplicationMenuManager.h"

#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QVBoxLayout>
#include <algorithm>

namespace tovra {

namespace {
constexpr int titleMargin = 20;
}

SheetWindow::SheetWindow(const QString& title, QWidget* content, QWidget* parent)
    : QDialog(parent), m_content(content) {
    setWindowTitle(title);
    setWindowModality(Qt::WindowModal);

    m_title = new QLabel(title, this);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setAlignment(Qt::AlignCenter);
    QFont font = m_title->font();
    font.setBold(true);
    font.setPixelSize(14);
    m_title->setFont(font);
    // The sheet is made as wide as its title (below); a longer one is not laid out again to widen it.
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    m_title->setMinimumWidth(0);

    m_separator = new QFrame(this);
    m_separator->setFrameShape(QFrame::HLine);
    m_separator->setFrameShadow(QFrame::Plain);
    m_separator->setLineWidth(1);
    m_separator->setFixedHeight(1);

    const QSize contentSize = content->size().isValid() && content->testAttribute(Qt::WA_Resized)
                                  ? content->size()
                                  : content->sizeHint();
    content->setParent(this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 10, 0, 0);
    layout->setSpacing(0);
    auto* titleRow = new QVBoxLayout;
    titleRow->setContentsMargins(titleMargin, 0, titleMargin, 0);
    titleRow->addWidget(m_title);
    layout->addLayout(titleRow);
    layout->addSpacing(10);
    layout->addWidget(m_separator);
    layout->addWidget(content, 1);

    // Wide enough for the title with its margins, whatever the content's own width.
    const QSize titleSize = m_title->sizeHint();
    resize(std::max(contentSize.width(), titleSize.width() + 2 * titleMargin),
           contentSize.height() + titleSize.height() + 21);

    if (Internal::isGlobalContextSet()) {
        if (const auto configuration = config())
            ThemeAppearances::applyAppearance(*this, configuration->theme().appearance());
    }
}

void SheetWindow::done(int result) {
    // Without a window manager (or with one that leaves focus where it falls) nothing activates the parent
    // when the sheet goes: no widget would have the keyboard focus. A handler of finished may delete the
    // sheet, so only the parent is used afterwards.
    const QPointer<QWidget> parent = isActiveWindow() && parentWidget() ? parentWidget()->window() : nullptr;
    QDialog::done(result);
    if (parent && parent->isVisible())
        parent->activateWindow();
}

void SheetWindow::fitContentHeight() {
    QLayout* frame = layout();
    if (!frame)
        return;
    frame->activate();
    const int height = frame->hasHeightForWidth() ? frame->totalHeightForWidth(width()) : sizeHint().height();
    if (height > 0 && height != this->height())
        resize(width(), std::max(height, frame->totalMinimumSize().height()));
}

bool SheetWindow::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate)
        ApplicationMenuManager::showMenu(ApplicationMenuManager::MenuKind::generic(), {}, {});
    return QDialog::event(event);
}

} // namespace tovra
