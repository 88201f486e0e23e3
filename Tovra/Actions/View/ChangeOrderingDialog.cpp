/*
 * Lets the user pick a sort key, its direction and whether folders come first, and hands them on
 * as one ListOrdering. Radios and comparators are paired by index: the constructor looks for the
 * comparator with the current one's id and turns on the radio at that index, and selectedOrdering
 * goes the other way. A new sort key therefore needs an entry at the same place in both lists, and
 * a larger array size.
 */
#include "Tovra/Actions/View/ChangeOrderingDialog.h"

#include "TovraApi/FileModel/DateAddedFileComparator.h"
#include "TovraApi/FileModel/DateCreatedFileComparator.h"
#include "TovraApi/FileModel/DateModifiedFileComparator.h"
#include "TovraApi/FileModel/NameFileComparator.h"
#include "TovraApi/FileModel/PathExtensionFileComparator.h"
#include "TovraApi/FileModel/SizeFileComparator.h"

#include <QVBoxLayout>

namespace tovra {

namespace {

// In the order of the radio buttons.
std::array<std::shared_ptr<const FileComparator>, 6> comparators() {
    return {NameFileComparator::instance(),         PathExtensionFileComparator::instance(),
            SizeFileComparator::instance(),         DateCreatedFileComparator::instance(),
            DateModifiedFileComparator::instance(), DateAddedFileComparator::instance()};
}

} // namespace

std::shared_ptr<ChangeOrderingDialog>
ChangeOrderingDialog::make(const ListOrdering& ordering, Handler handler, DialogKeys::OverlayLookup overlay) {
    return std::shared_ptr<ChangeOrderingDialog>(
        new ChangeOrderingDialog(ordering, std::move(handler), std::move(overlay)));
}

ChangeOrderingDialog::ChangeOrderingDialog(const ListOrdering& ordering, Handler handler,
                                           DialogKeys::OverlayLookup overlay)
    : RadioChoiceSheet("Change Ordering", std::move(overlay)),
      m_handler(std::move(handler)), m_orderings{addRadio("Name"),          addRadio("Extension"),
                                                 addRadio("Size"),          addRadio("Date Created"),
                                                 addRadio("Date Modified"), addRadio("Date Added")},
      m_isAscending(new QCheckBox("Ascending")), m_foldersOnTop(new QCheckBox("Folders on top")) {
    // Both boxes go in front of the layout's last two items. With 8 items the first is inserted at
    // 6; the count is then 9, so the second goes to 7, right below it.
    layout()->insertWidget(layout()->count() - 2, m_isAscending);
    layout()->insertWidget(layout()->count() - 2, m_foldersOnTop);
    m_isAscending->setChecked(ordering.isAscending);
    m_foldersOnTop->setChecked(ordering.showFoldersOnTop);
    const auto known = comparators();
    bool chosen = false;
    for (std::size_t i = 0; i < known.size() && !chosen; ++i) {
        // By type: each kind has one shared instance and its own id.
        if (ordering.comparator && ordering.comparator->id() == known[i]->id()) {
            m_orderings[i]->setChecked(true);
            chosen = true;
        }
    }
    // With no comparator, or one whose id is not in the list, no radio is on and OK stays
    // disabled, so an unknown ordering isn't replaced by accident.
    okButton()->setEnabled(chosen);
    // A click on a radio ends that state. The button is also the connection's context object, so
    // the connection goes when the button does and the captured pointer is not used afterwards.
    QObject::connect(radioGroup(), &QButtonGroup::buttonClicked, okButton(),
                     [ok = okButton()] { ok->setEnabled(true); });
}

ListOrdering ChangeOrderingDialog::selectedOrdering() const {
    const auto known = comparators();
    // Name is the fallback when no radio is on, so the result has a comparator even if this is
    // called before a choice.
    std::shared_ptr<const FileComparator> comparator = known[0];
    for (std::size_t i = 0; i < known.size(); ++i) {
        if (m_orderings[i]->isChecked()) {
            comparator = known[i];
            break;
        }
    }
    return ListOrdering(comparator, m_isAscending->isChecked(), m_foldersOnTop->isChecked());
}

void ChangeOrderingDialog::deliver() {
    if (auto handler = std::move(m_handler))
        handler(selectedOrdering());
}

} // namespace tovra
