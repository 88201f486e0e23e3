#pragma once

#include "TovraApi/Plugins/Service.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace platform {
class SerialQueue;
}

namespace tovra {

class Configuration;

// Decides which applications Tovra uses as its terminal ("environment.terminal") and its text editor
// ("environment.textEditor"), and resolves application names written in the configuration.
//
// An application is the path of a desktop entry or of an executable. Resolving reads desktop entries
// (GIO), so a reload resolves on a background queue and publishes both locations together; readers take
// the latest. In an application, resolving starts once a window painted: loading GIO is no part of the
// first paint. Nothing is ever run through a shell.
class ApplicationProvisionService final : public Service {
public:
    using ConfigurationSource = std::function<std::shared_ptr<const Configuration>()>;

    // By default the framework's configuration.
    explicit ApplicationProvisionService(ConfigurationSource configuration = {});
    ~ApplicationProvisionService() override;

    // Reads both keys now and resolves them in the background: findApplication(), else the role's
    // fallback (the terminal: "x-terminal-emulator" on PATH; the editor: the default application for
    // "text/plain"). When both fail the location stays empty and its readers report it.
    void reloadConfiguration() override;
    // Waits until the reloads asked for so far are resolved (starting them if they wait for a paint).
    void waitForReload();

    // Absent until the first reload has resolved; empty when nothing was found.
    std::optional<std::string> cachedTerminal() const;
    std::optional<std::string> cachedTextEditor() const;

    // The application the text names, first rule that applies:
    // - "/…": that path, unchecked;
    // - "file://…": the URL's path, or nothing when it does not parse;
    // - a desktop-file id GIO knows ("org.gnome.Terminal.desktop"): its entry;
    // - a name: the text plus ".desktop" (unless it ends so) directly in $XDG_DATA_HOME/applications, then
    //   in each $XDG_DATA_DIRS entry's applications (top level only, not subfolders);
    // - the first desktop entry whose Name is exactly the text.
    // Nothing for the empty text. Reads the disk: not for the main thread.
    static std::optional<std::string> findApplication(const std::string& text);

    // The fallbacks, also reading the disk.
    static std::optional<std::string> defaultTerminal();
    static std::optional<std::string> defaultTextEditor();

private:
    struct Hold;

    // Resolves now, or once the hold ends.
    void resolve(std::function<void()> work);

    ConfigurationSource m_configuration;
    std::unique_ptr<platform::SerialQueue> m_queue;
    std::shared_ptr<Hold> m_hold;
    mutable std::mutex m_mutex;
    std::optional<std::string> m_cachedTerminal;
    std::optional<std::string> m_cachedTextEditor;
};

} // namespace tovra
