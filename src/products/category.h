#pragma once

#include "data/row.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace zavod {

// One row of categories. Names are unique without regard to ASCII letter case; only active
// categories are listed and offered.
struct Category {
    QString id;
    QString name;
    std::optional<QString> parentId; // kept as stored; no screen sets it
    std::optional<QString> description;
    bool isActive = true;
    QDateTime createdAt; // UTC
    QDateTime updatedAt; // UTC

    bool operator==(const Category&) const = default;

    // The indexes of the seven columns in a result; std::invalid_argument when one is missing.
    struct Columns {
        explicit Columns(const Row& shape);
        int id, name, parentId, description, isActive, createdAt, updatedAt;
    };

    // The seven columns under their names; is_active as 1 or 0, times as stored UTC text.
    QVariantMap toRow() const;
    // Throws std::invalid_argument for a NULL id or name or an unreadable time.
    static Category fromRow(const Row& row, const Columns& columns);
};

} // namespace zavod
