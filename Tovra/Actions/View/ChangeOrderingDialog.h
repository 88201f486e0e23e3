#pragma once

#include "Tovra/Popups/RadioChoiceSheet.h"
#include "TovraApi/FileModel/ListOrdering.h"

#include <QCheckBox>
#include <array>
#include <functional>

namespace tovra {

// The sheet "Change Ordering": by name, extension, size, creation, modification or addition date, with
// the direction and folders on top. OK hands the chosen ordering to the handler. An ordering by another
// comparator turns on no radio, and OK stays disabled until one is chosen.
class ChangeOrderingDialog final : public RadioChoiceSheet {
public:
    using Handler = std::function<void(const ListOrdering& ordering)>;

    static std::shared_ptr<ChangeOrderingDialog> make(const ListOrdering& ordering, Handler handler,
                                                      DialogKeys::OverlayLookup overlay = {});

    // The comparator of the radio that is on (by name when none), the direction and folders on top.
    ListOrdering selectedOrdering() const;

    // Name, extension, size, created, modified, added.
    const std::array<QRadioButton*, 6>& orderings() const { return m_orderings; }
    QCheckBox* isAscending() const { return m_isAscending; }
    QCheckBox* foldersOnTop() const { return m_foldersOnTop; }

private:
    ChangeOrderingDialog(const ListOrdering& ordering, Handler handler, DialogKeys::OverlayLookup overlay);
    void deliver() override;
    void dropHandler() override { m_handler = nullptr; }

    Handler m_handler;
    std::array<QRadioButton*, 6> m_orderings;
    QCheckBox* m_isAscending;
    QCheckBox* m_foldersOnTop;
};

} // namespace tovra
