#pragma once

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
};

} // namespace zavod
