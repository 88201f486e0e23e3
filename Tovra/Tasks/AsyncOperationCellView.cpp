/*
 * Lays out one task row and swaps its button icons. The constructor builds the fixed-height row,
 * with title, progress bar and subtitle stacked on the left and two buttons on the right; whoever
 * holds the row fills in the texts and progress through its accessors.
 */
#include "Tovra/Tasks/AsyncOperationCellView.h"

#include "Tovra/UI/GoodProgressBar.h"

#include <QGridLayout>
#include <QIcon>
#include <QLabel>
#include <QToolButton>
#include <QVariant>

namespace tovra {

namespace {

// The image name is kept as a property on the button because a QIcon does not tell which resource
// it was loaded from; imageOf() reads it back.
const char* const imageProperty = "tovraImage";

QToolButton* makeButton(QWidget* parent, const QString& tip) {
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setIconSize(QSize(16, 16));
    // The keyboard stays with the list: the popover's keys press these buttons for the selected row.
    button->setFocusPolicy(Qt::NoFocus);
    button->setToolTip(tip);
    return button;
}

} // namespace

AsyncOperationCellView::AsyncOperationCellView(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);
    m_title = new QLabel(this);
    // Plain text is forced because QLabel otherwise guesses the format, and a file name that looks
    // like markup would be rendered as such.
    m_title->setTextFormat(Qt::PlainText);
    m_subtitle = new QLabel(this);
    m_subtitle->setTextFormat(Qt::PlainText);
    QFont small = m_subtitle->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    m_subtitle->setFont(small);
    m_progress = new GoodProgressBar(this);
    m_progress->setFixedHeight(10);
    m_pauseButton = makeButton(this, QStringLiteral("Pause or resume (P, Space)"));
    m_abortButton = makeButton(this, QStringLiteral("Abort (A, D)"));
    setImage(*m_pauseButton, QStringLiteral("Async_Pause"));
    setImage(*m_abortButton, QStringLiteral("Async_Abort"));

    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(10, 5, 6, 5);
    layout->setVerticalSpacing(2);
    layout->addWidget(m_title, 0, 0);
    layout->addWidget(m_progress, 1, 0);
    layout->addWidget(m_subtitle, 2, 0);
    // Both buttons span all three rows, so they are centred on the whole row and not on the title.
    layout->addWidget(m_pauseButton, 0, 1, 3, 1, Qt::AlignVCenter);
    layout->addWidget(m_abortButton, 0, 2, 3, 1, Qt::AlignVCenter);
    // Only the text column stretches, so extra width goes to the title, bar and subtitle while the
    // buttons keep their size.
    layout->setColumnStretch(0, 1);
    setFixedHeight(rowHeight);
}

QString AsyncOperationCellView::imageOf(const QToolButton& button) {
    return button.property(imageProperty).toString();
}

void AsyncOperationCellView::setImage(QToolButton& button, const QString& name) {
    // Repeated calls with the same name return here, so refreshing a row does not load its icon
    // again.
    if (imageOf(button) == name)
        return;
    button.setProperty(imageProperty, name);
    button.setIcon(QIcon(QStringLiteral(":/tovra/tasks/") + name + QStringLiteral(".png")));
}

} // namespace tovra
