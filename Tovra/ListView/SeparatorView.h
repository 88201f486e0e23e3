#pragma once

#include <QColor>
#include <QWidget>

namespace tovra {

// A one-pixel line between areas of a pane and of the window chrome: one pixel tall when horizontal, one
// pixel wide when vertical; its length comes from the layout it sits in.
class SeparatorView : public QWidget {
public:
    explicit SeparatorView(QWidget* parent = nullptr);

    const QColor& separatorColor() const { return m_separatorColor; }
    void setSeparatorColor(const QColor& color);
    bool isHorizontal() const { return m_isHorizontal; }
    void setHorizontal(bool horizontal);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void applyThickness();

    QColor m_separatorColor = Qt::black;
    bool m_isHorizontal = true;
};

} // namespace tovra
