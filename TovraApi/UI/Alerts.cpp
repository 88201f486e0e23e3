#include "TovraApi/UI/Alerts.h"

#include "Platform/Text/VisibleName.h"
#include "TovraApi/Errors/TovraError.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

namespace tovra {

namespace {

bool refused = false;

QString visible(const QString& text) {
    return QString::fromStdString(platform::text::visibleName(text.toStdString()));
}

} // namespace

std::unique_ptr<QMessageBox> Alerts::make(QMessageBox::Icon style, const QString& message,
                                          const std::optional<QString>& description,
                                          const AlertButtonSet& buttons) {
    auto alert = std::make_unique<QMessageBox>();
    alert->setIcon(style);
    // The message is one line, and the names in it are shown visibly: a line break in one would split it.
    alert->setText(visible(message));
    if (description)
        alert->setInformativeText(*description);
    // Texts name files and come from plug-ins: never read as markup (Qt would guess rich text, and load
    // images and follow links in it).
    alert->setTextFormat(Qt::PlainText);
    for (QLabel* label : alert->findChildren<QLabel*>())
        label->setTextFormat(Qt::PlainText);
    const QStringList& texts = buttons.buttons();
    QPushButton* last = nullptr;
    for (qsizetype i = 0; i < texts.size(); ++i) {
        // Roles keep the platform's button placement; the order of adding is the order of the set.
        const auto role = i == 0 ? QMessageBox::AcceptRole : QMessageBox::RejectRole;
        last = alert->addButton(texts[i], role);
        if (i == 0)
            alert->setDefaultButton(last);
    }
    if (last)
        alert->setEscapeButton(last);
    return alert;
}

std::unique_ptr<QMessageBox> Alerts::makeError(const std::exception_ptr& error, const QString& message) {
    return make(QMessageBox::Critical, message, visible(errorText(error)), AlertButtonSet::close());
}

void Alerts::refuseFromNowOn() {
    refused = true;
}

bool Alerts::refusing() {
    return refused;
}

int Alerts::run(QMessageBox& alert) {
    if (refused)
        return -1;
    // Without a window manager (or with one that leaves focus where it falls) nothing activates the window
    // that was active before the alert once it has closed: no widget would have the keyboard focus.
    const QPointer<QWidget> previous = QApplication::activeWindow();
    alert.exec();
    const QWidget* active = QApplication::activeWindow();
    if (previous && previous != &alert && previous->isVisible() && (!active || active == &alert))
        previous->activateWindow();
    // exec()'s own answer is opaque for buttons added by text.
    return int(alert.buttons().indexOf(alert.clickedButton()));
}

QString Alerts::errorText(const std::exception_ptr& error) {
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const TovraError& tovraError) {
        QString text = QString::fromStdString(tovraError.description());
        if (!text.endsWith(QLatin1Char('.')))
            text += QLatin1Char('.');
        return text;
    } catch (const std::exception& other) {
        return QString::fromUtf8(other.what());
    } catch (...) {
        return QString::fromStdString(TovraError::from(std::current_exception()).description());
    }
    return {};
}

} // namespace tovra
