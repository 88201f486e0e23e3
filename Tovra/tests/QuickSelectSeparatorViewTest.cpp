/*
 * Renders the separator view and reads back its middle pixel, checking that borderColor() and the
 * painted fill agree, first with no theme applied and then with a parsed one.
 */
#include "Tovra/Panes/QuickSelectSeparatorView.h"

#include "Nodra/Nodra.h"
#include "Tovra/tests/WidgetApplication.h"
#include "TovraApi/Theme/Theme.h"

#include <QApplication>
#include <QImage>
#include <gtest/gtest.h>
#include <memory>

namespace tovra {
namespace {

using WidgetApplication = test::WidgetApplication;

// grab() renders the widget without showing it. The middle is computed from the image, whose size
// is in device pixels.
QColor centre(QWidget& view) {
    const QImage image = view.grab().toImage();
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

TEST(QuickSelectSeparatorViewTest, FillsWithTheThemesBorderColour) {
    const WidgetApplication app;
    QuickSelectSeparatorView view;
    view.resize(6, 4);
    EXPECT_EQ(view.borderColor(), QColor(Qt::black));
    EXPECT_EQ(centre(view), QColor(Qt::black));

    const auto value = nodra::parse("base: {separator: #445566}", nodra::Options::config);
    view.applyTheme(Theme::fromNodra(*value));
    EXPECT_EQ(view.borderColor(), QColor(0x44, 0x55, 0x66));
    EXPECT_EQ(centre(view), QColor(0x44, 0x55, 0x66));
}

} // namespace
} // namespace tovra
