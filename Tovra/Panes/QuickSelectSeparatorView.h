#pragma once

#include "TovraApi/Configuration/ConfigurationListener.h"

#include <QColor>
#include <QWidget>

namespace tovra {

class Theme;

// A one-colour line beside the quick-select field, in the status bar's border colour.
class QuickSelectSeparatorView final : public QWidget, public ConfigurationListener {
public:
    explicit QuickSelectSeparatorView(QWidget* parent = nullptr);

    const QColor& borderColor() const { return m_borderColor; }
    void setBorderColor(const QColor& color);

    // Takes the current theme's status-bar border colour.
    void reloadConfiguration() override;
    void applyTheme(const Theme& theme);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_borderColor = Qt::black;
};

} // namespace tovra
