/*
 * Returns tool bar extension icons whose QIcon holds only a way to make the real one.
 * standardIcon() chooses which icons are deferred and leaves the others to QProxyStyle. The engine
 * forwards painting, size and name questions to the made icon through icon(), so the first such
 * call pays for the making and later ones use the kept result.
 */
#include "Tovra/UI/DeferredIconStyle.h"

#include <QIconEngine>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

namespace tovra {

namespace {

// Makes the icon it stands for on first use and answers from it.
class DeferredIconEngine final : public QIconEngine {
public:
    explicit DeferredIconEngine(std::function<QIcon()> make) : m_make(std::move(make)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return icon().pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override {
        return icon().pixmap(size, scale, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return icon().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        return icon().availableSizes(mode, state);
    }
    void addPixmap(const QPixmap& pixmap, QIcon::Mode mode, QIcon::State state) override {
        icon().addPixmap(pixmap, mode, state);
    }
    void addFile(const QString& fileName, const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        icon().addFile(fileName, size, mode, state);
    }
    QString iconName() override { return icon().name(); }
    // Even this question makes the icon, because only the made icon can tell whether it is null.
    bool isNull() override { return icon().isNull(); }
    QString key() const override { return QStringLiteral("DeferredIconEngine"); }
    // Carries over the icon if it is made already; a clone taken earlier makes its own on first
    // use.
    QIconEngine* clone() const override {
        auto* copy = new DeferredIconEngine(m_make);
        copy->m_icon = m_icon;
        return copy;
    }

private:
    // A null icon is kept like any other: the optional is filled after the first call, so m_make
    // does not run again.
    QIcon& icon() {
        if (!m_icon)
            m_icon = m_make();
        return *m_icon;
    }

    std::function<QIcon()> m_make;
    std::optional<QIcon> m_icon;
};

} // namespace

DeferredIconStyle::DeferredIconStyle(const QString& key) : QProxyStyle(key) {}

QIcon DeferredIconStyle::standardIcon(StandardPixmap pixmap, const QStyleOption* option,
                                      const QWidget* widget) const {
    if (pixmap != SP_ToolBarHorizontalExtensionButton && pixmap != SP_ToolBarVerticalExtensionButton)
        return QProxyStyle::standardIcon(pixmap, option, widget);
    // The option is the caller's and lives only for this call; the widget may go first.
    return QIcon(new DeferredIconEngine(
        [style = QPointer<const DeferredIconStyle>(this), pixmap, guarded = QPointer<const QWidget>(widget)] {
            // The qualified call goes past the override, which would answer with another deferred
            // icon. Once the style is destroyed the result is an empty icon.
            return style ? style->QProxyStyle::standardIcon(pixmap, nullptr, guarded.data()) : QIcon();
        }));
}

} // namespace tovra
