#pragma once

#include "Tovra/Shell/AbstractSimpleViewController.h"

#include <QPushButton>

namespace tovra {

// The configuration editors' help (Help ▸ Editor Help), in a window titled "Editor Help": what the editors
// check and when they save. Return, keypad Enter, Escape, Ctrl+W and its Close button close it.
class NodraEditorHelpViewController final : public AbstractSimpleViewController {
public:
    explicit NodraEditorHelpViewController(std::shared_ptr<RetainerService> retainer = {});

    void onCloseButtonPressed();
    // Closes the window on Return, keypad Enter and Escape; true when the key was one of them.
    bool keyDown(int key);

    QPushButton* closeButton() const { return m_closeButton; }

private:
    QPointer<QPushButton> m_closeButton;
};

} // namespace tovra
