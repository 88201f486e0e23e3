#pragma once

#include "TovraApi/Util/CachedValue.h"

#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

namespace tovra {

// The style of a strip of window chrome (tab bar, table header, title, breadcrumbs): made from the
// configuration and made again once it has changed, unless an override (tests measure with exact
// numbers this way) stands in its place.
template <class Style> class ChromeStyle {
public:
    ChromeStyle(std::shared_ptr<const Counter> configuration, std::function<Style()> make)
        : m_made({std::move(configuration)}, std::move(make)) {}

    const Style& get() const { return m_override ? *m_override : m_made.value(); }
    void setOverride(std::optional<Style> style) { m_override = std::move(style); }

private:
    mutable CachedValue<Style> m_made;
    std::optional<Style> m_override;
};

// height, or 0 while the strip's owner has hidden it. A strip that is not shown yet (its window is
// not) still measures its height.
int chromeHeight(const QWidget& strip, int height);

} // namespace tovra
