#pragma once

#include "TovraApi/Plugins/Service.h"
#include "TovraApi/Util/CachedValue.h"

#include <QFont>
#include <QLabel>
#include <QWidget>
#include <memory>

namespace tovra {

class Configuration;

// The one floating overlay over file lists: a hidden frameless window that the mouse passes through, its
// label, and the fonts an overlay presents a file in, derived from the file-list font ("fonts.files") and
// renewed after each change of the configuration. Registered with the global context; main thread only.
class FileListOverlayService final : public Service {
public:
    struct Fonts {
        QFont title;                    // the file-list font, 2 larger
        QFont attributeName;            // bold
        QFont attributeValue;           // the font itself
        QFont monospacedAttributeValue; // the desktop's fixed font at the same size, regular weight
    };

    // Needs the application object.
    explicit FileListOverlayService(std::shared_ptr<Configuration> configuration);
    ~FileListOverlayService() override;

    // The fonts follow the configuration through their cache: nothing to do here.
    void reloadConfiguration() override {}

    // Made at the first call: no overlay shows before a window is up.
    QWidget& overlayWindow() const;
    QLabel& overlayText() const;
    int lastIndex() const { return m_lastIndex; }
    void setLastIndex(int index) { m_lastIndex = index; }
    // Drawn sizes (pixels, see displayFont).
    const Fonts& fonts() { return m_fonts.value(); }

    // From a configured file-list font (a point size), as drawn.
    static Fonts makeFonts(const QFont& filesFont);

private:
    void makeOverlay() const;

    mutable std::unique_ptr<QWidget> m_overlayWindow;
    mutable QLabel* m_overlayText = nullptr;
    int m_lastIndex = -1;
    CachedValue<Fonts> m_fonts;
};

} // namespace tovra
