/*
 * Stands in for a real paint target so that tests can inspect drawing calls instead of pixels. A
 * QPainter opened on the device gets its engine, which follows the painter's pen and transform and
 * appends each text item or pixmap to the device's public lists. Each list keeps drawing order,
 * but the order between text and pixmaps is not recorded.
 */
#pragma once

#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QTextItem>
#include <vector>

namespace tovra::test {

// A paint device that keeps what is drawn on it: text with its baseline position and colour, pixmaps with
// their target rectangles.
class RecordingPaintDevice final : public QPaintDevice {
public:
    struct Text {
        QPointF baseline;
        QString text;
        QColor colour;
    };

    RecordingPaintDevice(QSize size, double devicePixelRatio = 1)
        : m_size(size), m_ratio(devicePixelRatio), m_engine(*this) {}

    std::vector<Text> texts;
    std::vector<QRectF> pixmaps;

    // Qt declares this method const yet wants a mutable engine, hence the cast.
    QPaintEngine* paintEngine() const override { return const_cast<Engine*>(&m_engine); }

protected:
    int metric(PaintDeviceMetric metric) const override {
        switch (metric) {
        case PdmWidth:
            return m_size.width();
        case PdmHeight:
            return m_size.height();
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            // A fixed resolution keeps font sizes independent of the screen: 12 points are 16
            // pixels.
            return 96;
        case PdmDevicePixelRatio:
            // This metric is a whole number, so a ratio of 1.5 reads as 1 here; the scaled metric
            // below carries the fraction.
            return static_cast<int>(m_ratio);
        case PdmDevicePixelRatioScaled:
            return static_cast<int>(m_ratio * devicePixelRatioFScale());
        case PdmDepth:
            return 32;
        case PdmNumColors:
            return INT_MAX;
        default:
            return 0;
        }
    }

private:
    class Engine final : public QPaintEngine {
    public:
        // Claiming all features makes QPainter leave transforms to the engine, so the draw methods
        // map coordinates themselves.
        explicit Engine(RecordingPaintDevice& device) : QPaintEngine(AllFeatures), m_device(device) {}
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState& state) override {
            // The state is valid only during this call and flags just what changed, so the values
            // are copied and kept for later draws.
            if (state.state() & DirtyPen)
                m_pen = state.pen();
            if (state.state() & DirtyTransform)
                m_transform = state.transform();
        }
        void drawPixmap(const QRectF& rect, const QPixmap&, const QRectF&) override {
            // With a scale of 2, a target at (1, 1) sized 3 by 3 is recorded at (2, 2) sized 6 by
            // 6. Under rotation this is the bounding rectangle.
            m_device.pixmaps.push_back(m_transform.mapRect(rect));
        }
        void drawTextItem(const QPointF& position, const QTextItem& item) override {
            m_device.texts.push_back({m_transform.map(position), item.text(), m_pen.color()});
        }
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
        Type type() const override { return User; }

    private:
        RecordingPaintDevice& m_device;
        QPen m_pen;
        QTransform m_transform;
    };

    QSize m_size;
    double m_ratio;
    Engine m_engine;
};

} // namespace tovra::test
