/*
 * Builds the support prompt and stores the user's answer. The constructor adds three buttons to
 * the view made by makeSupportPromptView and connects each to its handler; the handlers set
 * supportPromptLaunches or run the environment's support step, and then close the window.
 */
#include "Tovra/Shell/PatreonViewController.h"

#include "Tovra/State/TovraState.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace tovra {

namespace {

QWidget* makeSupportPromptView() {
    auto* view = new QWidget;
    auto* layout = new QVBoxLayout(view);
    layout->setContentsMargins(20, 20, 20, 20);
    auto* text = new QLabel(QStringLiteral(
        "<h3>Enjoying Tovra?</h3>"
        "<p>Tovra is made by a small team in its spare time. If it helps you every day, please consider "
        "supporting its development.</p>"));
    text->setWordWrap(true);
    text->setMinimumWidth(380);
    layout->addWidget(text);
    // This empty row must stay the second layout item: the constructor finds it with itemAt(1) and
    // casts it to QHBoxLayout to add the buttons.
    layout->addLayout(new QHBoxLayout);
    return view;
}

} // namespace

PatreonViewController::PatreonViewController(HelpEnvironment environment,
                                             std::shared_ptr<RetainerService> retainer)
    : AbstractSimpleViewController(makeSupportPromptView(), QStringLiteral("Tovra"), std::move(retainer)),
      m_environment(std::move(environment)) {
    auto* buttons = static_cast<QHBoxLayout*>(view()->layout()->itemAt(1)->layout());
    m_noThanks = new QPushButton(QStringLiteral("No Thanks"));
    m_askMeLater = new QPushButton(QStringLiteral("Ask Me Later"));
    m_becomePatreon = new QPushButton(QStringLiteral("Support Tovra"));
    m_becomePatreon->setDefault(true);
    buttons->addWidget(m_noThanks);
    // The stretch keeps "No Thanks" at the leading edge, apart from the other two.
    buttons->addStretch();
    buttons->addWidget(m_askMeLater);
    buttons->addWidget(m_becomePatreon);
    QObject::connect(m_becomePatreon, &QPushButton::clicked, m_becomePatreon,
                     [this] { onBecomePatreonButtonPressed(); });
    QObject::connect(m_askMeLater, &QPushButton::clicked, m_askMeLater,
                     [this] { onAskMeLaterButtonPressed(); });
    QObject::connect(m_noThanks, &QPushButton::clicked, m_noThanks, [this] { onNoThanksButtonPressed(); });
}

void PatreonViewController::onBecomePatreonButtonPressed() {
    m_environment.supportStep();
    // Closing comes last in all three handlers, so none of them touches a member afterwards.
    closeWindow();
}

void PatreonViewController::onAskMeLaterButtonPressed() {
    TovraState::supportPromptLaunches().setValue(0);
    closeWindow();
}

void PatreonViewController::onNoThanksButtonPressed() {
    TovraState::supportPromptLaunches().setValue(-1);
    closeWindow();
}

void PatreonViewController::closeWindow() {
    // Without a window there is nothing to close; the answer has been dealt with by then.
    if (QWidget* shown = window())
        shown->close();
}

} // namespace tovra
