#pragma once

#include "Platform/Dispatch/MainQueue.h"
#include "Platform/Dispatch/MainTimers.h"
#include "Tovra/tests/WidgetApplication.h"

#include <QApplication>
#include <QImage>
#include <QWidget>
#include <chrono>
#include <gtest/gtest.h>
#include <memory>

namespace tovra::test {

// A widget test: an application object for the test's duration (this executable has none of its own) and a
// fake clock behind platform::runAfter, moved by advance().
class ChromeTest : public testing::Test {
protected:
    void SetUp() override {
        m_app = std::make_unique<WidgetApplication>();
        platform::MainQueue::shared().drain();
        platform::MainTimers::shared().installClock(clock);
    }
    void TearDown() override {
        clock->advance(std::chrono::hours(24)); // flush what a failing test left
        platform::MainQueue::shared().drain();
        platform::MainTimers::shared().installClock(nullptr);
        m_app.reset();
    }

    // Moves the clock and runs what became due.
    void advance(std::chrono::duration<double> by) {
        clock->advance(std::chrono::duration_cast<platform::Clock::duration>(by));
        platform::MainQueue::shared().drain();
    }

    // What the widget paints, over a transparent image of its size (no window background).
    static QImage paint(QWidget& widget) {
        QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    }

    std::shared_ptr<platform::FakeClock> clock = std::make_shared<platform::FakeClock>();

private:
    std::unique_ptr<WidgetApplication> m_app;
};

} // namespace tovra::test
