/*
 * Converts a shift between its struct and its database row, with the status stored as text and
 * absent values as NULL. Reading takes two steps: the column indexes are looked up by name from a
 * result's shape, then each row is read through those indexes. Values that cannot make a valid
 * shift end in an exception, not in a half-filled one.
 */
#include "shifts/shift.h"

#include "core/clock.h"
#include "data/row_values.h"

#include <iterator>
#include <stdexcept>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

const QString kTable = u"shifts"_s;
// Indexed by the enum's value, so the names must stand in the order of the ShiftStatus members.
constexpr QStringView kStatusNames[] = {u"open", u"closed"};
// Ties the number of names to `closed` being the last status. It checks neither their order nor a
// member added after `closed`.
static_assert(std::size(kStatusNames) == static_cast<std::size_t>(ShiftStatus::closed) + 1);

// Keeps NULL apart from a stored 0: a difference of 0 means a balanced drawer, while none means
// that no figure was recorded.
std::optional<qint64> optionalAmount(const Row& row, int column)
{
    if (row.isNull(column)) {
        return std::nullopt;
    }
    return row.int64(column);
}

QVariant amountValue(const std::optional<qint64>& amount)
{
    // An invalid QVariant is bound as SQL NULL, so an absent amount is not written as 0.
    return amount ? QVariant(*amount) : QVariant();
}

QVariant timeValue(const std::optional<QDateTime>& time)
{
    return time ? QVariant(dateParam(*time)) : QVariant();
}

} // namespace

QString shiftStatusName(ShiftStatus status)
{
    return kStatusNames[static_cast<int>(status)].toString();
}

std::optional<ShiftStatus> parseShiftStatus(const QString& name)
{
    // Every row read parses its status: compared with the names as they are, without making them.
    for (ShiftStatus status : {ShiftStatus::open, ShiftStatus::closed}) {
        if (kStatusNames[static_cast<int>(status)] == name) {
            return status;
        }
    }
    return std::nullopt;
}

// The keys must match the names looked up in Columns, or a written row could not be read back.
QVariantMap Shift::toRow() const
{
    return {
        {u"id"_s, id},
        {u"user_id"_s, userId},
        {u"status"_s, shiftStatusName(status)},
        {u"opened_at"_s, dateParam(openedAt)},
        {u"closed_at"_s, timeValue(closedAt)},
        {u"opening_cash"_s, openingCash},
        {u"expected_cash"_s, amountValue(expectedCash)},
        {u"closing_cash"_s, amountValue(closingCash)},
        {u"cash_difference"_s, amountValue(cashDifference)},
        {u"closing_notes"_s, optionalValue(closingNotes)},
        {u"created_at"_s, dateParam(createdAt)},
        {u"updated_at"_s, dateParam(updatedAt)},
    };
}

// Looking the names up once per result spares a search by name for every field of every row; the
// indexes hold only for rows of the same shape.
Shift::Columns::Columns(const Row& shape)
    : id(shape.column(u"id"))
    , userId(shape.column(u"user_id"))
    , status(shape.column(u"status"))
    , openedAt(shape.column(u"opened_at"))
    , closedAt(shape.column(u"closed_at"))
    , openingCash(shape.column(u"opening_cash"))
    , expectedCash(shape.column(u"expected_cash"))
    , closingCash(shape.column(u"closing_cash"))
    , cashDifference(shape.column(u"cash_difference"))
    , closingNotes(shape.column(u"closing_notes"))
    , createdAt(shape.column(u"created_at"))
    , updatedAt(shape.column(u"updated_at"))
{
}

Shift Shift::fromRow(const Row& row, const Columns& c)
{
    Shift shift;
    shift.id = requiredText(row, c.id, kTable);
    shift.userId = requiredText(row, c.userId, kTable);
    const QString statusName = requiredText(row, c.status, kTable);
    const std::optional<ShiftStatus> status = parseShiftStatus(statusName);
    // An unknown status is refused instead of falling back to the struct's default, which would
    // make the shift look open.
    if (!status) {
        throw std::invalid_argument("shifts row with the unknown status " + statusName.toStdString());
    }
    shift.status = *status;
    shift.openedAt = requiredTime(row, c.openedAt, kTable);
    shift.closedAt = optionalTime(row, c.closedAt, kTable);
    shift.openingCash = row.int64(c.openingCash);
    // The closing figures may be NULL, as they are for an open shift, so they go through the
    // optional reader, unlike the opening cash.
    shift.expectedCash = optionalAmount(row, c.expectedCash);
    shift.closingCash = optionalAmount(row, c.closingCash);
    shift.cashDifference = optionalAmount(row, c.cashDifference);
    shift.closingNotes = row.optionalText(c.closingNotes);
    shift.createdAt = requiredTime(row, c.createdAt, kTable);
    shift.updatedAt = requiredTime(row, c.updatedAt, kTable);
    return shift;
}

} // namespace zavod
