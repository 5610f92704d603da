/*
 * Checks how a user record is read from a database row and written back. A test takes the map from
 * storedRow, changes one or two columns and passes it through fromRow, which runs it through a
 * real query so that values arrive in the form the database returns. Comparing toRow with the
 * original map then proves the round trip.
 */
#include "core/clock.h"
#include "data/connection.h"
#include "support/test_environment.h"
#include "users/user.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

// `values` read back through a real result: one row whose columns carry the map's names.
User fromRow(const QVariantMap& values)
{
    Connection c(u":memory:"_s);
    QStringList columns;
    SqlArgs args;
    // The map iterates in key order, and column and value are appended together, so each
    // placeholder gets its own value.
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        columns << u"? AS \""_s + it.key() + u'"';
        args << it.value();
    }
    // A SELECT without FROM gives exactly one row, so there is always a record to dereference
    // unless reading it throws.
    return *c.select(u"SELECT "_s + columns.join(u", "_s), args).first<User, RecordReader<User>>();
}

// A complete valid row. The PIN, email and last login are null so that the optional fields are
// tested empty as well.
QVariantMap storedRow()
{
    return {
        {u"id"_s, u"u-1"_s},
        {u"username"_s, u"alice"_s},
        {u"password_hash"_s, u"$2a$10$hash"_s},
        {u"pin_hash"_s, QVariant()},
        {u"full_name"_s, u"Alice A"_s},
        {u"role"_s, u"manager"_s},
        {u"phone"_s, u"0100"_s},
        {u"email"_s, QVariant()},
        {u"last_login_at"_s, QVariant()},
        {u"is_active"_s, 1},
        {u"created_at"_s, u"2026-01-02T03:04:05.678Z"_s},
        {u"updated_at"_s, u"2026-01-03T00:00:00.000Z"_s},
    };
}

TEST(UserRecord, ReadsAndWritesTheTwelveColumns)
{
    const User user = fromRow(storedRow());
    EXPECT_EQ(user.role, UserRole::manager);
    EXPECT_FALSE(user.hasPin());
    EXPECT_EQ(user.phone, u"0100"_s);
    EXPECT_EQ(user.email, std::nullopt);
    EXPECT_EQ(user.lastLoginAt, std::nullopt);
    EXPECT_EQ(user.createdAt, QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5, 678), Qt::UTC));
    // Equality of the whole map also covers the nulls, the integer 1 for the active flag and the
    // milliseconds in the timestamps.
    EXPECT_EQ(user.toRow(), storedRow());

    QVariantMap signedIn = storedRow();
    signedIn[u"last_login_at"_s] = u"2026-02-01T10:00:00.000Z"_s;
    signedIn[u"pin_hash"_s] = u"$2a$10$pin"_s;
    const User back = fromRow(signedIn);
    EXPECT_EQ(back.lastLoginAt, QDateTime(QDate(2026, 2, 1), QTime(10, 0), Qt::UTC));
    EXPECT_EQ(back.toRow(), signedIn);
}

TEST(UserRecord, OnlyAStoredZeroIsInactive)
{
    // Only a numeric zero counts, as integer or real. The text "0", a null and an unexpected 2 all
    // read as active.
    const std::pair<QVariant, bool> cases[] = {
        {qint64{0}, false},
        {0.0, false},
        {qint64{1}, true},
        {qint64{2}, true},
        {u"0"_s, true},
        {QVariant(), true},
    };
    for (const auto& [stored, active] : cases) {
        QVariantMap row = storedRow();
        row[u"is_active"_s] = stored;
        EXPECT_EQ(fromRow(row).isActive, active) << stored.toString().toStdString();
    }
    User user = fromRow(storedRow());
    user.isActive = false;
    EXPECT_EQ(user.toRow().value(u"is_active"_s), QVariant(0));
}

TEST(UserRecord, RefusesAnUnknownRoleOrAMissingColumn)
{
    // Roles are matched exactly: "Owner" with a capital fails just like a role that does not exist
    // or an empty one.
    for (const QString& role : {u"Owner"_s, u"waiter"_s, u""_s}) {
        QVariantMap row = storedRow();
        row[u"role"_s] = role;
        EXPECT_THROW(fromRow(row), std::invalid_argument) << role.toStdString();
    }
    QVariantMap row = storedRow();
    row.remove(u"created_at"_s);
    EXPECT_THROW(fromRow(row), std::invalid_argument);
}

TEST(UserRecord, TheSessionCopyCarriesNoSecrets)
{
    QVariantMap row = storedRow();
    // The stored row has no PIN, so one is set here; otherwise the check below would pass without
    // anything being removed.
    row[u"pin_hash"_s] = u"$2a$10$pin"_s;
    const User copy = fromRow(row).withoutSecrets();
    EXPECT_TRUE(copy.passwordHash.isEmpty());
    EXPECT_FALSE(copy.pinHash.has_value());
    EXPECT_EQ(copy.username, u"alice"_s);
}

} // namespace
} // namespace zavod
