#include "Tovra/Popups/FilterMenuItem.h"

#include "Tovra/Popups/PopUpColors.h"
#include "TovraApi/Configuration/Configuration.h"
#include "TovraApi/Plugins/FrameworkGlobals.h"
#include "TovraApi/Theme/Theme.h"

#include <QFont>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

namespace tovra {

FilterMenuItem::FilterMenuItem(const QString& title, QWidget* parent)
    : QWidget(parent), m_titleView(new QLabel(title, this)), m_queryView(new QLineEdit(this)) {
    setFixedSize(width, height);
    QFont titleFont = font();
    titleFont.setPixelSize(13);
    m_titleView->setFont(titleFont);
    m_titleView->setAlignment(Qt::AlignCenter);
    m_titleView->setTextFormat(Qt::PlainText);
    // The menu's item is disabled so that the arrow keys skip it (changeEvent keeps this widget enabled, for
    // the field); its texts keep the normal colour. The theme's text goes on the theme's ground: the menu
    // itself has the desktop's colours.
    QColor text = palette().color(QPalette::Active, QPalette::WindowText);
    QPalette textPalette = palette();
    if (Internal::isGlobalContextSet()) {
        if (const auto configuration = config()) {
            const PopUpColors colors =
                PopUpColors::of(configuration->theme(), palette().color(QPalette::Active, QPalette::Window));
            text = colors.text;
            for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
                textPalette.setColor(group, QPalette::Window, colors.ground);
            setAutoFillBackground(true);
        }
    }
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        textPalette.setColor(group, QPalette::WindowText, text);
        textPalette.setColor(group, QPalette::Text, text);
        textPalette.setColor(group, QPalette::Base, textPalette.color(group, QPalette::Window));
    }
    setPalette(textPalette);
    m_titleView->setPalette(textPalette);
    m_queryView->setPalette(textPalette);

    QFont queryFont = font();
    queryFont.setPixelSize(12);
    m_queryView->setFont(queryFont);
    // Only a click gives the field the keys; the menu keeps them otherwise.
    m_queryView->setFocusPolicy(Qt::ClickFocus);
    m_queryView->setContextMenuPolicy(Qt::NoContextMenu);
    m_queryView->setFrame(true);
    m_queryView->hide();
    m_queryView->installEventFilter(this);
    connect(m_queryView, &QLineEdit::textEdited, this, [this](const QString& edited) {
        updateQueryVisibility();
        Q_EMIT queryEdited(edited);
    });

    // The two overlap; only one shows at a time.
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_titleView, 0, 0);
    layout->addWidget(m_queryView, 0, 0);
    m_titleView->setContentsMargins(1, 2, 1, 0);
    m_queryView->setContentsMargins(0, 0, 0, 0);
    layout->setContentsMargins(4, 0, 4, 2);
}

QString FilterMenuItem::query() const {
    return m_queryView->text();
}

void FilterMenuItem::setQuery(const QString& query) {
    if (m_queryView->text() == query)
        return;
    // The caret goes to the end, which keeps the end of a long query in view.
    m_queryView->setText(query);
    updateQueryVisibility();
}

bool FilterMenuItem::isEditingQuery() const {
    return m_queryView->hasFocus();
}

void FilterMenuItem::updateQueryVisibility() {
    const bool empty = m_queryView->text().isEmpty();
    // A field that hides with the keys gives them to the menu, not to the next item.
    if (empty && m_queryView->hasFocus())
        handKeysToMenu();
    m_queryView->setVisible(!empty);
    m_titleView->setVisible(empty);
}

void FilterMenuItem::handKeysToMenu() {
    window()->setFocus(Qt::OtherFocusReason);
}

bool FilterMenuItem::eventFilter(QObject* watched, QEvent* event) {
    // Tab (before the field would move the focus on) hands the keys back to the menu.
    if (watched == m_queryView && event->type() == QEvent::KeyPress) {
        const auto& key = static_cast<const QKeyEvent&>(*event);
        if (key.key() == Qt::Key_Tab || key.key() == Qt::Key_Backtab) {
            handKeysToMenu();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void FilterMenuItem::changeEvent(QEvent* event) {
    // The menu disables its item so that the arrow keys skip it; the field stays usable all the same.
    if (event->type() == QEvent::EnabledChange && !isEnabled())
        setEnabled(true);
    QWidget::changeEvent(event);
}

} // namespace tovra
