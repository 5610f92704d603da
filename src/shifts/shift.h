#pragma once

#include "data/row.h"

#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace zavod {

// Where a shift stands; stored in shifts.status as the member's name. A shift is closed once and
// never opened again.
enum class ShiftStatus { open, closed };

// "open", "closed".
QString shiftStatusName(ShiftStatus status);
// The status whose name is exactly `name`, or nothing.
std::optional<ShiftStatus> parseShiftStatus(const QString& name);

// One cash shift (a row of shifts): one user's drawer from its opening float to the counted cash
// at closing. Amounts are minor units; the closing figures are empty while the shift is open.
struct Shift {
    QString id;
    QString userId;
    ShiftStatus status = ShiftStatus::open;
    QDateTime openedAt; // UTC
    std::optional<QDateTime> closedAt; // UTC
    qint64 openingCash = 0;
    std::optional<qint64> expectedCash;
    std::optional<qint64> closingCash;
    std::optional<qint64> cashDifference; // closing − expected: below 0 the drawer is short
    std::optional<QString> closingNotes;
    QDateTime createdAt; // UTC
    QDateTime updatedAt; // UTC

    bool isOpen() const { return status == ShiftStatus::open; }

    bool operator==(const Shift&) const = default;

    // The indexes of the twelve columns in a result; std::invalid_argument when one is missing.
    struct Columns {
        explicit Columns(const Row& shape);
        int id, userId, status, openedAt, closedAt, openingCash, expectedCash, closingCash, cashDifference,
            closingNotes, createdAt, updatedAt;
    };

    // The twelve columns under their names; times as stored UTC text, empty fields as NULL.
    QVariantMap toRow() const;
    // Amounts stored as reals are cut to whole minor units. Throws std::invalid_argument for a
    // status other than "open" or "closed", a required NULL or an unreadable time.
    static Shift fromRow(const Row& row, const Columns& columns);
};

} // namespace zavod
