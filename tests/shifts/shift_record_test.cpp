/*
 * Checks how a Shift is read from a database row and written back. Rows are given as maps of
 * column names to values, passed through a real in-memory query and compared with what toRow
 * gives, so the reader meets values as the database returns them. The closed row and the faulty
 * rows are built by changing the open one.
 */
#include "data/connection.h"
#include "shifts/shift.h"
#include "support/test_environment.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

// `values` read back through a real result: one row whose columns carry the map's names.
Shift fromRow(const QVariantMap& values)
{
    // Each call has its own empty database; no table is needed, since the query selects only bound
    // values.
    Connection c(u":memory:"_s);
    QStringList columns;
    SqlArgs args;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        // Names and values are added in the same pass, so each placeholder meets its own value.
        // The map is sorted by key, so the query for a full row starts with SELECT ? AS
        // "cash_difference", ? AS "closed_at".
        columns << u"? AS \""_s + it.key() + u'"';
        args << it.value();
    }
    // A SELECT without FROM gives exactly one row, so the result can be dereferenced at once.
    return *c.select(u"SELECT "_s + columns.join(u", "_s), args).first<Shift, RecordReader<Shift>>();
}

QVariantMap openRow()
{
    return {
        {u"id"_s, u"s-1"_s},
        {u"user_id"_s, u"u-1"_s},
        {u"status"_s, u"open"_s},
        {u"opened_at"_s, u"2026-03-14T09:30:00.000Z"_s},
        {u"closed_at"_s, QVariant()},
        {u"opening_cash"_s, qint64{10000}},
        {u"expected_cash"_s, QVariant()},
        {u"closing_cash"_s, QVariant()},
        {u"cash_difference"_s, QVariant()},
        {u"closing_notes"_s, QVariant()},
        {u"created_at"_s, u"2026-03-14T09:30:00.000Z"_s},
        {u"updated_at"_s, u"2026-03-14T09:30:00.000Z"_s},
    };
}

QVariantMap closedRow()
{
    QVariantMap row = openRow();
    row[u"status"_s] = u"closed"_s;
    row[u"closed_at"_s] = u"2026-03-14T17:45:12.345Z"_s;
    // The figures agree with each other: 12000 counted less 12300 expected is -300.
    row[u"expected_cash"_s] = qint64{12300};
    row[u"closing_cash"_s] = qint64{12000};
    row[u"cash_difference"_s] = qint64{-300};
    row[u"closing_notes"_s] = u"short by a note"_s;
    row[u"updated_at"_s] = u"2026-03-14T17:45:12.345Z"_s;
    return row;
}

TEST(ShiftRecord, ReadsAndWritesTheTwelveColumns)
{
    const Shift open = fromRow(openRow());
    EXPECT_TRUE(open.isOpen());
    EXPECT_EQ(open.openedAt, QDateTime(QDate(2026, 3, 14), QTime(9, 30), Qt::UTC));
    EXPECT_EQ(open.openingCash, 10000);
    EXPECT_EQ(open.closedAt, std::nullopt);
    EXPECT_EQ(open.expectedCash, std::nullopt);
    EXPECT_EQ(open.closingNotes, std::nullopt);
    // Compares whole maps, so a missing or extra column fails, and so does a null written as
    // something else.
    EXPECT_EQ(open.toRow(), openRow());

    const Shift closed = fromRow(closedRow());
    EXPECT_EQ(closed.status, ShiftStatus::closed);
    EXPECT_EQ(closed.closedAt, QDateTime(QDate(2026, 3, 14), QTime(17, 45, 12, 345), Qt::UTC));
    EXPECT_EQ(closed.cashDifference, -300);
    EXPECT_EQ(closed.toRow(), closedRow());
}

TEST(ShiftRecord, TimesAreWrittenInUtc)
{
    Shift shift = fromRow(openRow());
    // 12:30 at three hours ahead of UTC is 09:30 UTC.
    shift.openedAt = QDateTime(QDate(2026, 3, 14), QTime(12, 30), QTimeZone(3 * 3600));
    EXPECT_EQ(shift.toRow().value(u"opened_at"_s), u"2026-03-14T09:30:00.000Z"_s);
}

TEST(ShiftRecord, AmountsStoredAsRealsAreCutToWholeUnits)
{
    // The cut is towards zero: -3.7 becomes -3, where rounding down would give -4.
    const struct {
        QVariant stored;
        qint64 read;
    } cases[] = {
        {100.9, 100},
        {-3.7, -3},
        {12.0, 12},
        {qint64{-5}, -5},
    };
    for (const auto& c : cases) {
        QVariantMap row = closedRow();
        for (const QString& column :
            {u"opening_cash"_s, u"expected_cash"_s, u"closing_cash"_s, u"cash_difference"_s}) {
            // All four columns get the same value, so the difference must be read as stored:
            // working it out from the other two would give 0.
            row[column] = c.stored;
        }
        const Shift shift = fromRow(row);
        EXPECT_EQ(shift.openingCash, c.read) << c.stored.toString().toStdString();
        EXPECT_EQ(shift.expectedCash, c.read);
        EXPECT_EQ(shift.closingCash, c.read);
        EXPECT_EQ(shift.cashDifference, c.read);
    }
}

TEST(ShiftRecord, RefusesRowsItCannotStandFor)
{
    // Each case spoils one column of a valid row, so the exception can come only from that column.
    // Status names are case-sensitive, and a bad date is refused even in a column that may be
    // null.
    const std::pair<QString, QVariant> cases[] = {
        {u"status"_s, u"suspended"_s},
        {u"status"_s, u"OPEN"_s},
        {u"user_id"_s, QVariant()},
        {u"opened_at"_s, u"yesterday"_s},
        {u"closed_at"_s, u"2026-13-01"_s},
    };
    for (const auto& [column, value] : cases) {
        QVariantMap row = openRow();
        row[column] = value;
        EXPECT_THROW(fromRow(row), std::invalid_argument) << column.toStdString();
    }
}

} // namespace
} // namespace zavod
