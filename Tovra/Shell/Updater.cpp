/*
 * Holds the one updater the application shares and implements the system one, which reads and
 * writes its settings through stored defaults and answers a requested check with an alert.
 */
#include "Tovra/Shell/Updater.h"

#include "Tovra/State/TovraState.h"
#include "Tovra/State/UserDefault.h"
#include "Tovra/UI/WindowModalAlert.h"
#include "TovraApi/UI/Alerts.h"

namespace tovra {

namespace {

const UserDefault<bool>& automaticUpdateChecks() {
    static const UserDefault<bool> entry("core.automaticUpdateChecks", false);
    return entry;
}

// Returned by reference so that setStandard() replaces the very pointer standard() copies out; the
// first call makes it.
std::shared_ptr<Updater>& standardUpdater() {
    static std::shared_ptr<Updater> updater = std::make_shared<SystemUpdater>();
    return updater;
}

} // namespace

std::shared_ptr<Updater> Updater::standard() {
    return standardUpdater();
}

void Updater::setStandard(std::shared_ptr<Updater> updater) {
    // Null puts a new SystemUpdater back, so standard() still has an updater to give.
    standardUpdater() = updater ? std::move(updater) : std::make_shared<SystemUpdater>();
}

SystemUpdater::SystemUpdater(AlertRunner runAlert) : m_runAlert(std::move(runAlert)) {
    if (!m_runAlert)
        m_runAlert = [](QMessageBox& alert) { Alerts::run(alert); };
}

bool SystemUpdater::automaticallyChecksForUpdates() const {
    return automaticUpdateChecks().value();
}

void SystemUpdater::setAutomaticallyChecksForUpdates(bool on) {
    automaticUpdateChecks().setValue(on);
}

std::set<std::string> SystemUpdater::allowedChannels() const {
    if (TovraState::isBetaUser().value())
        return {"eap", "beta"};
    return {};
}

void SystemUpdater::checkForUpdates(QWidget* parent) {
    const auto alert =
        Alerts::make(QMessageBox::Information, QStringLiteral("Updates come from your system"),
                     QStringLiteral("Tovra is installed and updated by your system's package manager."),
                     AlertButtonSet::close());
    // Comes before the alert runs, because Qt ignores a change of modality while a window is
    // visible.
    makeWindowModal(*alert, parent);
    m_runAlert(*alert);
}

} // namespace tovra
