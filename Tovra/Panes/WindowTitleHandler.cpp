/*
 * Sets a window's title from the location change that a pane reports. The setting is asked first:
 * when it is off the title is the bare application name, otherwise the active model's folder path
 * is added in parentheses.
 */
#include "Tovra/Panes/WindowTitleHandler.h"

#include "Platform/Text/VisibleName.h"
#include "Tovra/Config/BehaviorConfiguration.h"
#include "Tovra/FileSystems/FileLocation.h"
#include "Tovra/Panes/ActiveModel.h"
#include "TovraApi/Configuration/Configuration.h"
#include "TovraApi/FileModel/File.h"
#include "TovraApi/FileModel/FileSystem.h"
#include "TovraApi/Plugins/FrameworkGlobals.h"
#include "TovraApi/UI/ActionContext.h"
#include "TovraApi/UI/MutableListModel.h"
#include "TovraApi/UI/PaneContext.h"
#include "TovraApi/UI/WindowContext.h"

#include <QGuiApplication>
#include <QWidget>

namespace tovra {

WindowTitleHandler::WindowTitleHandler(std::function<bool()> setting, QString applicationName)
    : m_setting(std::move(setting)), m_applicationName(std::move(applicationName)) {
    // The default asks the configuration at each location change, so a changed setting counts from
    // the next one without a new handler.
    if (!m_setting)
        m_setting = [] { return config()->get(BehaviorConfiguration::setCurrentPathAsWindowTitle()); };
    if (m_applicationName.isEmpty())
        m_applicationName = QGuiApplication::applicationDisplayName();
    // Last resort, so that the name is not empty: it is the whole title whenever there is no path
    // to show.
    if (m_applicationName.isEmpty())
        m_applicationName = "Tovra";
}

std::string WindowTitleHandler::displayPath(const File& folder) {
    return locationPath(folder);
}

void WindowTitleHandler::locationChanged(const ActionContext& context) {
    QWidget* window = context.window ? context.window->nativeWindow() : nullptr;
    if (!window)
        return;
    // With the name "Tovra", a title "Tovra (/tmp)" has 12 characters against 5 and is reset.
    if (!m_setting()) {
        // A title of the name's length is taken to be the name already.
        if (window->windowTitle().length() != m_applicationName.length())
            window->setWindowTitle(m_applicationName);
        return;
    }
    const auto model = activeModel(context);
    // No active model and a model without a folder end alike: an empty path, hence the bare name.
    const auto folder = model ? model->folder() : std::nullopt;
    const std::string path = folder ? platform::text::visibleName(displayPath(*folder)) : std::string();
    window->setWindowTitle(path.empty() ? m_applicationName
                                        : m_applicationName + " (" + QString::fromStdString(path) + ")");
}

} // namespace tovra
