#pragma once

#include <QString>
#include <QStringList>

namespace tovra {

// The buttons of an alert, in the order they are added: the first answers Return, the last Escape.
class AlertButtonSet {
public:
    static AlertButtonSet custom2(const QString& positiveText, const QString& negativeText) {
        return AlertButtonSet({positiveText, negativeText});
    }
    static AlertButtonSet yesNo() { return AlertButtonSet({QStringLiteral("Yes"), QStringLiteral("No")}); }
    static AlertButtonSet okCancel() {
        return AlertButtonSet({QStringLiteral("OK"), QStringLiteral("Cancel")});
    }
    static AlertButtonSet close() { return AlertButtonSet({QStringLiteral("Close")}); }
    // Any number of buttons, in order.
    static AlertButtonSet custom(QStringList buttons) { return AlertButtonSet(std::move(buttons)); }

    const QStringList& buttons() const { return m_buttons; }

private:
    explicit AlertButtonSet(QStringList buttons) : m_buttons(std::move(buttons)) {}
    QStringList m_buttons;
};

} // namespace tovra
