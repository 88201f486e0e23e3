#include "Tovra/Popups/FilterMenuItem.h"

#include "Tovra/Popups/PopUpColors.h"
#include "TovraApi/Configuration/Configuration.h"
#include "TovraApi/Plugins/FrameworkGlobals.h"
#include "TovraApi/Theme/Theme.h"

#include <QFont>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>

namespace tovra {

FilterMenuItem::FilterMenuItem(const QString& title, QWidget* parent)
    : QWidget(parent), m_titleView(new QLabel(title, this)), m_queryView(new QLabel(this)) {
    setFixedSize(width, height);
    QFont titleFont = font();
    titleFont.setPixelSize(13);
    m_titleView->setFont(titleFont);
    m_titleView->setAlignment(Qt::AlignCenter);
    m_titleView->setTextFormat(Qt::PlainText);
    // The item is disabled so that the arrow keys skip it; its texts keep the normal colour. The theme's
    // text goes on the theme's ground: the menu itself has the desktop's colours.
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
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        textPalette.setColor(group, QPalette::WindowText, text);
    setPalette(textPalette);
    m_titleView->setPalette(textPalette);
    m_queryView->setPalette(textPalette);

    QFont queryFont = font();
    queryFont.setPixelSize(12);
    m_queryView->setFont(queryFont);
    m_queryView->setTextFormat(Qt::PlainText);
    m_queryView->setFrameShape(QFrame::Box);
    m_queryView->setIndent(2);
    m_queryView->hide();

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
    // The end of a long query stays in view.
    m_queryView->setText(query);
    m_queryView->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    if (m_queryView->sizeHint().width() <= m_queryView->width())
        m_queryView->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_queryView->setVisible(!query.isEmpty());
    m_titleView->setVisible(query.isEmpty());
}

} // namespace tovra
