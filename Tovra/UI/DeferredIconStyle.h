#pragma once

#include <QProxyStyle>

namespace tovra {

// The application's style, except that the tool bar extension icons (which every menu bar asks for when
// it is made) read their images when first drawn. Reading one at once makes Qt load every image format
// plug-in to find the one for the file, before the first window paints.
class DeferredIconStyle final : public QProxyStyle {
public:
    // Wraps a new instance of the style named key.
    explicit DeferredIconStyle(const QString& key);

    QIcon standardIcon(StandardPixmap pixmap, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;
};

} // namespace tovra
