#pragma once

#include "Platform/Dispatch/MainTimers.h"
#include "Tovra/UI/KeyOverlayService.h"

#include <QPointer>
#include <QWidget>
#include <memory>
#include <utility>
#include <vector>

namespace tovra {

// The key overlay: while Alt has been held for a quarter of a second over a dialog, a translucent layer
// over the dialog carries a small yellow label at each labelled control's top-left corner (3 px up and
// to the left), spelling its key. The layer is a child of the dialog that takes no mouse and no focus, so
// keys still reach the dialog. Its labels are built once per live dialog.
class KeyOverlay final : public KeyOverlayService {
public:
    static constexpr auto delay = std::chrono::milliseconds(250);

    KeyOverlay();
    ~KeyOverlay() override;

    void show(QWidget* dialog, Qt::KeyboardModifiers modifiers, std::vector<KeyOverlayLabel> labels) override;
    void reloadConfiguration() override {}

    // The layer shown now, or null.
    QWidget* visibleLayer() const;
    // How many times labels were built.
    int builds() const { return m_builds; }

private:
    void present(QWidget* dialog, const std::vector<KeyOverlayLabel>& labels);

    platform::TimerHandle m_timer;
    // Guards timer items against a service that is gone.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    // The dialog whose labels the layer holds: a dialog made later at the same address is another one.
    QPointer<QWidget> m_labelledDialog;
    QPointer<QWidget> m_layer;
    // Each label with the control it marks; a control destroyed meanwhile is skipped.
    std::vector<std::pair<QPointer<QWidget>, QPointer<QWidget>>> m_labels;
    int m_builds = 0;
};

} // namespace tovra
