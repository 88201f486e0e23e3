/*
 * Asks what to do about a file whose place at the destination is taken. The constructor builds the
 * texts, the checkbox and an empty button row; addChoice and addAbort then fill that row, so they
 * belong before runThroughHost, which shows the dialog. A choice reports itself through its
 * callback and accepts the dialog, while Abort rejects it without a callback.
 */
#include "Tovra/Tasks/ConflictDialog.h"

#include "Platform/Text/VisibleName.h"
#include "Tovra/FileSystems/FileLocation.h"

#include <QCheckBox>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tovra {

namespace {

// A name or path on one line: line breaks and other controls show as symbols.
QString text(const std::string& utf8) {
    return QString::fromStdString(platform::text::visibleName(utf8));
}

QLabel* selectableLabel(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Without this, a name that contains HTML could be rendered as markup instead of shown as it
    // is.
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

QString ConflictDialog::nameLine(const FileInfo& source, const FileInfo& target) {
    const auto sourceName = source.path().name();
    const auto targetName = target.path().name();
    // The raw names are compared: a.txt onto a.txt gives one name, a.txt onto b.txt gives both
    // with the arrow.
    if (sourceName == targetName)
        return text(sourceName);
    return text(sourceName) + QStringLiteral(" → ") + text(targetName);
}

ConflictDialog::ConflictDialog(FileInfo source, FileInfo target, const QString& title,
                               const std::function<QString(const FileInfo&)>& infoLine,
                               DialogKeys::OverlayLookup overlay)
    : m_source(std::move(source)), m_target(std::move(target)) {
    setWindowTitle(title);
    // Titled, without close, minimise or resize controls: the buttons are the only way out.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    m_keys = new DialogKeys(*this, std::move(overlay));

    auto* layout = new QVBoxLayout(this);
    m_fileName = selectableLabel(this);
    QFont bold = m_fileName->font();
    bold.setBold(true);
    m_fileName->setFont(bold);
    // The parameters were moved from above, so the members are read from here on.
    m_fileName->setText(nameLine(m_source, m_target));
    layout->addWidget(m_fileName);
    layout->addWidget(new QLabel(QStringLiteral("already exists at the destination."), this));

    auto* items = new QGridLayout;
    items->setColumnStretch(1, 1);
    // Each file takes two grid rows, info over path, which is why the second block starts at row
    // 2.
    const auto addItem = [&](int row, const QString& heading, QLabel*& info, QLabel*& path,
                             const FileInfo& item) {
        items->addWidget(new QLabel(heading, this), row, 0, Qt::AlignTop);
        info = selectableLabel(this);
        info->setText(infoLine(item));
        path = selectableLabel(this);
        path->setText(text(locationPath(item.file)));
        path->setWordWrap(true);
        items->addWidget(info, row, 1);
        items->addWidget(path, row + 1, 1);
    };
    addItem(0, QStringLiteral("Existing:"), m_existingInfo, m_existingPath, m_target);
    addItem(2, QStringLiteral("New:"), m_newInfo, m_newPath, m_source);
    layout->addLayout(items);

    m_applyToAll = new QCheckBox(QStringLiteral("Apply to all"), this);
    m_keys->bind(m_applyToAll, u'A');
    layout->addWidget(m_applyToAll);

    m_buttons = new QHBoxLayout;
    m_buttons->addStretch(1);
    layout->addLayout(m_buttons);
    // The dialog follows its contents' size, so buttons added later still widen it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

QPushButton* ConflictDialog::addChoice(const QString& title, QChar letter, std::function<void()> chosen) {
    auto* button = new QPushButton(title, this);
    button->setAutoDefault(false);
    m_keys->bind(button, letter);
    connect(button, &QPushButton::clicked, this, [this, chosen = std::move(chosen)] {
        // The callback comes first, so its effect is in place by the time the dialog finishes.
        chosen();
        accept();
    });
    m_buttons->addWidget(button);
    return button;
}

void ConflictDialog::addAbort() {
    m_abort = new QPushButton(QStringLiteral("Abort"), this);
    m_abort->setAutoDefault(false);
    m_keys->bindEscape(m_abort);
    connect(m_abort, &QPushButton::clicked, this, &QDialog::reject);
    m_buttons->addWidget(m_abort);
}

bool ConflictDialog::runThroughHost(const TaskDialogHost::Runner& runner, const char* what) {
    // The dialog can be destroyed while the host runs it; the pointer then turns null and the
    // result is false. For that reason no member is touched after the run.
    const QPointer<ConflictDialog> alive(this);
    const bool shown = TaskDialogHost::run(*this, runner, what);
    return shown && alive;
}

} // namespace tovra
