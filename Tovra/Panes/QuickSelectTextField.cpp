/*
 * Paints a line of text on a rounded background. reloadConfiguration stores the theme's colours in
 * the widget's palette and the configured font on the widget; paintEvent reads both back from
 * there, and sizeHint measures with that font. setText asks for a repaint only when the text
 * differs.
 */
#include "Tovra/Panes/QuickSelectTextField.h"

#include "Tovra/Config/FontConfiguration.h"
#include "Tovra/ListView/DisplayFont.h"
#include "TovraApi/Configuration/Configuration.h"
#include "TovraApi/Theme/Theme.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QStyleOptionFrame>
#include <algorithm>

namespace tovra {

namespace {
constexpr double cornerRadius = 2;
constexpr int textMargin = 3;
} // namespace

QuickSelectTextField::QuickSelectTextField(std::shared_ptr<const Configuration> configuration,
                                           QWidget* parent)
    : QWidget(parent), m_configuration(std::move(configuration)) {
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The rounded rectangle leaves the corner pixels unpainted, so what lies behind the field has
    // to show there.
    setAttribute(Qt::WA_TranslucentBackground);
    // Needs m_configuration, set in the initialiser list. The class is final, so this virtual call
    // in the constructor reaches the intended override.
    reloadConfiguration();
}

void QuickSelectTextField::setText(const QString& text) {
    if (text == m_text)
        return;
    m_text = text;
    update();
}

QSize QuickSelectTextField::sizeHint() const {
    // A frameless QLineEdit's: a line of at least 14 pixels with a pixel above and below, then the style's
    // line-edit size around it.
    const QFontMetrics metrics(font());
    // A font 12 pixels high gives 14 + 2 = 16, one of 20 pixels gives 22.
    const int height = std::max(metrics.height(), 14) + 2;
    // Room for 17 letters x: at 7 pixels each, 7 * 17 + 4 = 123.
    const int width = metrics.horizontalAdvance(QLatin1Char('x')) * 17 + 4;
    QStyleOptionFrame option;
    option.initFrom(this);
    option.lineWidth = 0;
    option.midLineWidth = 0;
    option.features = QStyleOptionFrame::None;
    return style()->sizeFromContents(QStyle::CT_LineEdit, &option, QSize(width, height), this);
}

void QuickSelectTextField::reloadConfiguration() {
    const Theme& theme = m_configuration->theme();
    QPalette colours = palette();
    colours.setColor(QPalette::Text, theme.statusBar().text);
    colours.setColor(QPalette::Base, theme.statusBar().background);
    colours.setColor(QPalette::Window, theme.statusBar().background);
    setPalette(colours);
    setFont(displayFont((*m_configuration)[FontConfiguration::statusBar()]));
    update();
}

void QuickSelectTextField::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath background;
    background.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    painter.fillPath(background, palette().color(QPalette::Base));
    painter.setPen(palette().color(QPalette::Text));
    painter.setFont(font());
    // A field 100 pixels wide leaves 94 for the text. Eliding to that same width keeps the start
    // of a long query visible and puts the ellipsis at its end.
    const QRect area = rect().adjusted(textMargin, 0, -textMargin, 0);
    painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter,
                     fontMetrics().elidedText(text(), Qt::ElideRight, area.width()));
}

} // namespace tovra
