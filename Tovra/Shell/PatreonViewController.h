#pragma once

#include "Tovra/Shell/AbstractSimpleViewController.h"
#include "Tovra/Shell/HelpActions.h"

#include <QPushButton>

namespace tovra {

// The support prompt, in a window titled "Tovra": support (the support step), ask me later (the counter
// starts again at 0) and no thanks (-1: never again). Closing the window answers nothing.
class PatreonViewController final : public AbstractSimpleViewController {
public:
    explicit PatreonViewController(HelpEnvironment environment,
                                   std::shared_ptr<RetainerService> retainer = {});

    void onBecomePatreonButtonPressed();
    void onAskMeLaterButtonPressed();
    void onNoThanksButtonPressed();

    QPushButton* becomePatreonButton() const { return m_becomePatreon; }
    QPushButton* askMeLaterButton() const { return m_askMeLater; }
    QPushButton* noThanksButton() const { return m_noThanks; }

private:
    void closeWindow();

    HelpEnvironment m_environment;
    QPointer<QPushButton> m_becomePatreon;
    QPointer<QPushButton> m_askMeLater;
    QPointer<QPushButton> m_noThanks;
};

} // namespace tovra
