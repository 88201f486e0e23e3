#pragma once

#include "TovraApi/Configuration/ConfigurationListener.h"

#include <QLineEdit>
#include <memory>

namespace tovra {

class Configuration;

// The field in a pane's status line that shows the quick-select query: read-only, never focused, in the
// theme's status-bar text colour on its status-bar background with corners of radius 2, in the font of
// "fonts.statusBar". The background is the palette's Base colour, so that a flash of the field shows.
class QuickSelectTextField final : public QLineEdit, public ConfigurationListener {
public:
    explicit QuickSelectTextField(std::shared_ptr<const Configuration> configuration,
                                  QWidget* parent = nullptr);

    // Takes the current theme's colours and the configured font.
    void reloadConfiguration() override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::shared_ptr<const Configuration> m_configuration;
};

} // namespace tovra
