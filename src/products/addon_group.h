#pragma once

#include "data/row.h"
#include "products/addon.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace zavod {

// A named group of add-ons with its choice limits. Which of its add-ons `addons` holds (all, or
// only the active ones) is decided by the read that filled it; `fromRow` leaves it empty.
struct AddonGroup {
    QString id;
    QString name; // unique without regard to letter case
    int minSelect = 0; // 0: the group is optional
    int maxSelect = 0; // 0: no upper limit
    bool isActive = true;
    QList<Addon> addons;
    QDateTime createdAt; // UTC
    QDateTime updatedAt; // UTC

    bool operator==(const AddonGroup&) const = default;

    struct Columns {
        explicit Columns(const Row& shape);
        int id, name, minSelect, maxSelect, isActive, createdAt, updatedAt;
    };
    // NULL limits read 0 and a NULL active flag reads active. Throws std::invalid_argument for a
    // NULL id or an unreadable time.
    static AddonGroup fromRow(const Row& row, const Columns& columns);
};

// What the add-on group form learns from a save: the stored group or the message to show. Both
// are empty when the save was refused before it started (the refusal was already shown).
struct AddonGroupSaveResult {
    std::optional<AddonGroup> group;
    std::optional<QString> error;
};

} // namespace zavod
