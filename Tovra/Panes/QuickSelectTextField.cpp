#include "Tovra/Panes/QuickSelectTextField.h"

#include "Tovra/Config/FontConfiguration.h"
#include "Tovra/ListView/DisplayFont.h"
#include "TovraApi/Configuration/Configuration.h"
#include "TovraApi/Theme/Theme.h"

#include <QPainter>
#include <QPainterPath>

namespace tovra {

namespace {
constexpr double cornerRadius = 2;
constexpr int textMargin = 3;
} // namespace

QuickSelectTextField::QuickSelectTextField(std::shared_ptr<const Configuration> configuration,
                                           QWidget* parent)
    : QLineEdit(parent), m_configuration(std::move(configuration)) {
    setReadOnly(true);
    setFrame(false);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TranslucentBackground);
    reloadConfiguration();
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
    const QRect area = rect().adjusted(textMargin, 0, -textMargin, 0);
    painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter,
                     fontMetrics().elidedText(text(), Qt::ElideRight, area.width()));
}

} // namespace tovra
