#pragma once

#include "data/row.h"

#include <QString>

#include <optional>

namespace zavod {

// One add-on of a group (Extra cheese, +150). An add-on removed from its group stays as an
// inactive row. The order of a list is the order of its query (position).
struct Addon {
    QString id;
    QString groupId;
    QString name;
    qint64 price = 0; // minor units; 0 is free
    bool isActive = true;

    bool operator==(const Addon&) const = default;

    struct Columns {
        explicit Columns(const Row& shape);
        int id, groupId, name, price, isActive;
    };
    // A NULL price reads 0 and a NULL active flag reads active.
    static Addon fromRow(const Row& row, const Columns& columns);
};

// One add-on as the group form hands it to `AddonRepository::saveGroup`; no id for a new one.
struct AddonDraft {
    std::optional<QString> id;
    QString name;
    qint64 price = 0;
    bool isActive = true;

    bool operator==(const AddonDraft&) const = default;
};

} // namespace zavod
