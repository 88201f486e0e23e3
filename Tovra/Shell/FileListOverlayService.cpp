/*
 * Builds the overlay window with its label on demand and derives the overlay's fonts from the
 * file-list font. Either accessor makes both widgets, so the order in which they are called does
 * not matter. The fonts are computed separately, through a cache tied to the configuration, and
 * need no window.
 */
#include "Tovra/Shell/FileListOverlayService.h"

#include "Tovra/Config/FontConfiguration.h"
#include "Tovra/ListView/DisplayFont.h"
#include "TovraApi/Configuration/Configuration.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QVBoxLayout>

namespace tovra {

// The configuration is passed twice: as what the cache watches and, captured, as what the fonts
// are computed from.
FileListOverlayService::FileListOverlayService(std::shared_ptr<Configuration> configuration)
    : m_fonts({configuration},
              [configuration] { return makeFonts(configuration->get(FontConfiguration::files())); }) {}

QWidget& FileListOverlayService::overlayWindow() const {
    makeOverlay();
    return *m_overlayWindow;
}

QLabel& FileListOverlayService::overlayText() const {
    makeOverlay();
    return *m_overlayText;
}

void FileListOverlayService::makeOverlay() const {
    if (m_overlayWindow)
        return;
    m_overlayWindow =
        std::make_unique<QWidget>(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint |
                                               Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus);
    // The window owns the label as its Qt parent, so the raw pointer is valid for as long as
    // m_overlayWindow is.
    m_overlayText = new QLabel(m_overlayWindow.get());
    m_overlayWindow->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_overlayWindow->setAttribute(Qt::WA_ShowWithoutActivating);
    m_overlayText->setWordWrap(true);
    m_overlayText->setTextFormat(Qt::PlainText);
    auto* layout = new QVBoxLayout(m_overlayWindow.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_overlayText);
    // Like every floating panel of the application, it goes when another application comes to the front.
    QObject::connect(qGuiApp, &QGuiApplication::applicationStateChanged, m_overlayWindow.get(),
                     [window = m_overlayWindow.get()](Qt::ApplicationState state) {
                         // The window is also the connection's context object: destroying it
                         // disconnects the lambda, so the captured pointer is not used afterwards.
                         if (state != Qt::ApplicationActive)
                             window->hide();
                     });
}

FileListOverlayService::~FileListOverlayService() = default;

FileListOverlayService::Fonts FileListOverlayService::makeFonts(const QFont& filesFont) {
    const double size = filesFont.pointSizeF();
    QFont title = filesFont;
    // A 13 point file-list font gives a 15 point title; the other three fonts stay at 13.
    title.setPointSizeF(size + 2.0);
    QFont bold = filesFont;
    bold.setBold(true);
    QFont monospaced = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // The system's fixed font arrives with its own size and weight, so both are overwritten to
    // match the values beside it.
    monospaced.setPointSizeF(size);
    monospaced.setWeight(QFont::Normal);
    // The order must match the fields of Fonts: title, attribute name, attribute value, monospaced
    // value.
    return {displayFont(title), displayFont(bold), displayFont(filesFont), displayFont(monospaced)};
}

} // namespace tovra
