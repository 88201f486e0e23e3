#pragma once

#include "TovraApi/Configuration/ConfigurationListener.h"

#include <QString>
#include <QWidget>
#include <memory>

namespace tovra {

class Configuration;

// The field in a pane's status line that shows the quick-select query: it only shows text, is never focused,
// in the theme's status-bar text colour on its status-bar background with corners of radius 2, in the font
// of "fonts.statusBar". The background is the palette's Base colour, so that a flash of the field shows.
// Made without measuring text, as a window's first panes are made before fonts can be.
class QuickSelectTextField final : public QWidget, public ConfigurationListener {
public:
    explicit QuickSelectTextField(std::shared_ptr<const Configuration> configuration,
                                  QWidget* parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString& text);

    // Takes the current theme's colours and the configured font.
    void reloadConfiguration() override;

    // A line of the font, as high as a frameless line edit's.
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::shared_ptr<const Configuration> m_configuration;
    QString m_text;
};

} // namespace tovra
