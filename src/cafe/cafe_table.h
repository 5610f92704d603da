#pragma once

#include "data/row.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace zavod {

// One place on the floor (a row of cafe_tables). Names are unique over all tables without regard
// to letter case; tables are never deleted, only deactivated. Times are UTC.
struct CafeTable {
    QString id;
    QString name;
    std::optional<QString> area; // a free grouping: a room, the terrace
    int seats = 4;
    int position = 0; // sort key of the floor and the setup list
    bool isActive = true;
    QDateTime createdAt;
    QDateTime updatedAt;

    bool operator==(const CafeTable&) const = default;

    // A copy with `name`, the area given (the old one when none is given, none when `clearArea`),
    // and the seats and position given (the old ones otherwise); id, flag and times stay.
    CafeTable copyWith(const QString& name, const std::optional<QString>& area, std::optional<int> seats = {},
        std::optional<int> position = {}, bool clearArea = false) const;

    // The indexes of the columns; seats, position and is_active are -1 when the result lacks them
    // and then read as 4, 0 and active.
    struct Columns {
        explicit Columns(const Row& shape);
        // The table's columns as the tables-with-orders query names them ("t_id", "t_name", ...).
        static Columns aliased(const Row& shape);
        int id, name, area, seats, position, isActive, createdAt, updatedAt;

    private:
        Columns() = default;
    };

    // The eight columns under their names; times as stored UTC text, is_active as 1 or 0.
    QVariantMap toRow() const;
    // Throws std::invalid_argument for a required NULL or an unreadable time.
    static CafeTable fromRow(const Row& row, const Columns& columns);
};

} // namespace zavod
