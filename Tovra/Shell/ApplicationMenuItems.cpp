#include "Tovra/Shell/ApplicationMenuItems.h"

#include <QAction>
#include <QVariant>

namespace tovra {

namespace {

std::shared_ptr<ApplicationMenuItems>& installedItems() {
    static auto* items =
        new std::shared_ptr<ApplicationMenuItems>; // main thread, for the life of the process
    return *items;
}

} // namespace

std::shared_ptr<ApplicationMenuItems> ApplicationMenuItems::installed() {
    return installedItems();
}

void ApplicationMenuItems::install(std::shared_ptr<ApplicationMenuItems> items) {
    installedItems() = std::move(items);
}

void MenuActionMenuItem::set(QAction& menuItem, MenuActionMenuItem value) {
    menuItem.setData(QVariant::fromValue(std::move(value)));
}

// A copy: QAction::data() hands out a temporary variant, so a pointer into it would dangle.
std::optional<MenuActionMenuItem> MenuActionMenuItem::of(const QAction& menuItem) {
    const QVariant data = menuItem.data();
    if (data.metaType() != QMetaType::fromType<MenuActionMenuItem>())
        return std::nullopt;
    return data.value<MenuActionMenuItem>();
}

} // namespace tovra
