#pragma once

#include <functional>
#include <memory>
#include <set>
#include <string>

class QMessageBox;
class QWidget;

namespace tovra {

// What the application asks of whatever keeps it up to date: whether it checks by itself, the channels a
// user receives besides the regular one, and a check the user asked for. Main thread.
class Updater {
public:
    virtual ~Updater() = default;

    virtual bool automaticallyChecksForUpdates() const = 0;
    virtual void setAutomaticallyChecksForUpdates(bool on) = 0;
    // Read anew at every call.
    virtual std::set<std::string> allowedChannels() const = 0;
    // A check the user asked for; parent is the front window, or null when none is open.
    virtual void checkForUpdates(QWidget* parent) = 0;

    // The application's updater: the system one unless replaced.
    static std::shared_ptr<Updater> standard();
    static void setStandard(std::shared_ptr<Updater> updater);
};

// The updater of a system whose package manager installs and updates the application: it downloads and runs
// nothing. It keeps the automatic-check flag in the user defaults ("core.automaticUpdateChecks", false),
// offers the beta channels to beta users, and a check says that updates come from the system.
class SystemUpdater final : public Updater {
public:
    // Runs the modal alert a check shows; tests answer it themselves.
    using AlertRunner = std::function<void(QMessageBox& alert)>;

    explicit SystemUpdater(AlertRunner runAlert = {});

    bool automaticallyChecksForUpdates() const override;
    void setAutomaticallyChecksForUpdates(bool on) override;
    // {"eap", "beta"} for beta users ("core.isBetaUser"), else none.
    std::set<std::string> allowedChannels() const override;
    void checkForUpdates(QWidget* parent) override;

private:
    AlertRunner m_runAlert;
};

} // namespace tovra
