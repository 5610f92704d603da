/*
 * Checks what opening a brand-new database writes, by reading the file through a separate
 * connection after DatabaseService has finished with it. The fixture starts without a database and
 * holds the clock still, so rows, order and timestamps can be compared with fixed values. A second
 * test holds the ready-made copy from the test support code against a real first run, masking the
 * parts that differ between runs. The last one calls createSchema and seedFirstRun directly to
 * follow an awkward password through to its hash.
 */
#include "core/clock.h"
#include "core/password_hasher.h"
#include "data/database_service.h"
#include "data/schema.h"
#include "data/seed.h"
#include "database_probe.h"
#include "support/template_database.h"
#include "support/test_environment.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

// Order counts as well as content: the test compares this list with the rows of app_settings in
// rowid order, so a new or moved seeded setting needs the same change here.
const QList<std::pair<QString, QString>> kExpectedSettings = {
    {u"store_name"_s, u"My Café"_s},
    {u"currency_symbol"_s, u"$"_s},
    {u"currency_decimal_places"_s, u"2"_s},
    {u"tax_rate_default"_s, u"0"_s},
    {u"paper_width"_s, u"80"_s},
    {u"printer_mode"_s, u"usb"_s},
    {u"printer_port"_s, u"9100"_s},
    {u"auto_print_receipt"_s, u"1"_s},
    {u"open_drawer_on_sale"_s, u"1"_s},
    {u"backup_frequency"_s, u"daily"_s},
    {u"backup_retention"_s, u"30"_s},
    {u"loyalty_points_per_currency"_s, u"0"_s},
    {u"theme_mode"_s, u"light"_s},
    {u"locale"_s, u"en"_s},
    {u"invoice_prefix"_s, u"INV"_s},
    {u"expiry_warning_days"_s, u"30"_s},
    {u"business_mode"_s, u"cafe"_s},
    {u"lan_server_enabled"_s, u"1"_s},
    {u"lan_server_port"_s, u"8787"_s},
    {u"print_bill_on_request"_s, u"0"_s},
    {u"default_order_type"_s, u"takeaway"_s},
};

// Compared in rowid order too, so these names must stay in the order in which they are seeded.
const QStringList kExpectedExpenseCategories = {
    u"إيجار"_s,
    u"فواتير الخدمات"_s,
    u"رواتب"_s,
    u"مستلزمات"_s,
    u"أخرى"_s,
};

// Accepts a lowercase version 4 UUID without braces: the third group must start with 4 and the
// fourth with 8, 9, a or b. A null value turns into an empty string and fails the match.
bool isNewId(const QVariant& value)
{
    static const QRegularExpression uuid(
        u"^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"_s);
    return uuid.match(value.toString()).hasMatch();
}

// Starts each test from a home without a database, so that opening the service has to create and
// seed the file itself.
class FirstRunSeed : public test::TempHomeTest {
protected:
    FirstRunSeed()
        : TempHomeTest(StartingDatabase::none)
    {
    }

    // Held for the whole test, including the seeding. The 5 seconds and 120 milliseconds given
    // here come back as 05.120Z in the expected text, which also checks that milliseconds are
    // stored.
    test::ScopedFakeClock m_clock{QDateTime(QDate(2026, 3, 14), QTime(9, 30, 5, 120), Qt::UTC)};
};

TEST_F(FirstRunSeed, NewFileStartsWithTheOwnerACategoryExpenseCategoriesSettingsAndOneAuditEntry)
{
    // Waiting here lets creation and seeding finish before the file is opened a second time below.
    test::await(DatabaseService::instance().database());
    const auto db = test::openFile(DatabaseService::instance().databasePath());
    const QString now = u"2026-03-14T09:30:05.120Z"_s;

    const ValueRows users = db->query(u"users"_s);
    ASSERT_EQ(users.size(), 1);
    const ValueRow& owner = users.first();
    EXPECT_TRUE(isNewId(owner.value(u"id"_s)));
    EXPECT_EQ(owner.value(u"username"_s), u"admin"_s);
    EXPECT_EQ(owner.value(u"full_name"_s), u"Administrator"_s);
    EXPECT_EQ(owner.value(u"role"_s), u"owner"_s);
    EXPECT_EQ(owner.value(u"is_active"_s), 1);
    // These columns must hold NULL, not some placeholder text.
    for (const QString& empty : {u"pin_hash"_s, u"phone"_s, u"email"_s, u"last_login_at"_s}) {
        EXPECT_TRUE(owner.value(empty).isNull()) << empty.toStdString();
    }
    const QString hash = owner.value(u"password_hash"_s).toString();
    // The prefix marks a bcrypt hash with cost 10. The salt makes the rest differ from run to run,
    // so the password is checked through verifySecret instead of against a fixed hash.
    EXPECT_TRUE(hash.startsWith(u"$2a$10$"_s)) << hash.toStdString();
    EXPECT_TRUE(verifySecret(QString::fromUtf8(ZAVOD_INITIAL_OWNER_PASSWORD), hash));
    EXPECT_FALSE(verifySecret(QString::fromUtf8(ZAVOD_INITIAL_OWNER_PASSWORD) + u"x"_s, hash));
    // User names are looked up without regard to case.
    EXPECT_EQ(test::scalar(*db, u"SELECT COUNT(*) FROM users WHERE username = ?"_s, {u"ADMIN"_s}).toInt(), 1);

    const ValueRows categories = db->query(u"categories"_s);
    ASSERT_EQ(categories.size(), 1);
    EXPECT_EQ(categories.first().value(u"name"_s), u"General"_s);
    EXPECT_TRUE(categories.first().value(u"parent_id"_s).isNull());
    EXPECT_TRUE(categories.first().value(u"description"_s).isNull());
    EXPECT_EQ(categories.first().value(u"is_active"_s), 1);

    QStringList expenseNames;
    // Without an explicit order SQL promises none, and the list comparison below depends on it.
    for (const ValueRow& row : db->query(u"expense_categories"_s, {.orderBy = u"rowid"_s})) {
        expenseNames.append(row.value(u"name"_s).toString());
        EXPECT_EQ(row.value(u"is_active"_s), 1);
        EXPECT_TRUE(isNewId(row.value(u"id"_s)));
    }
    EXPECT_EQ(expenseNames, kExpectedExpenseCategories);

    QList<std::pair<QString, QString>> settings;
    for (const ValueRow& row : db->query(u"app_settings"_s, {.orderBy = u"rowid"_s})) {
        settings.append({row.value(u"key"_s).toString(), row.value(u"value"_s).toString()});
    }
    EXPECT_EQ(settings, kExpectedSettings);

    const ValueRows audit = db->query(u"audit_logs"_s);
    ASSERT_EQ(audit.size(), 1);
    EXPECT_EQ(audit.first().value(u"username"_s), u"system"_s);
    EXPECT_EQ(audit.first().value(u"action"_s), u"system.db_created"_s);
    // The version in this text has to move together with the schema version; the copy test below
    // expects the same 7 from userVersion.
    EXPECT_EQ(audit.first().value(u"details"_s), u"Database created (schema v7)"_s);
    for (const QString& empty : {u"user_id"_s, u"entity"_s, u"entity_id"_s}) {
        EXPECT_TRUE(audit.first().value(empty).isNull()) << empty.toStdString();
    }

    // One time for every row.
    const ValueRows times = db->rawQuery(
        u"SELECT created_at AS t FROM users UNION SELECT updated_at FROM users "
        "UNION SELECT created_at FROM categories UNION SELECT updated_at FROM categories "
        "UNION SELECT created_at FROM expense_categories UNION SELECT updated_at FROM expense_categories "
        "UNION SELECT updated_at FROM app_settings UNION SELECT created_at FROM audit_logs"_s);
    // UNION drops duplicates, so the eight timestamp columns shrink to a single row only if they
    // all hold the same text. One row stamped a millisecond later would make it two.
    ASSERT_EQ(times.size(), 1);
    EXPECT_EQ(times.first().value(u"t"_s), now);

    // Nothing else: every other table is empty.
    for (const QString& table : test::objectNames(*db, u"table"_s)) {
        const QStringList seeded
            = {u"users"_s, u"categories"_s, u"expense_categories"_s, u"app_settings"_s, u"audit_logs"_s};
        if (!seeded.contains(table)) {
            // A table name can't be bound as a parameter, so it is joined into the statement; it
            // comes from the schema itself.
            EXPECT_EQ(test::scalar(*db, u"SELECT COUNT(*) FROM "_s + table).toInt(), 0)
                << table.toStdString();
        }
    }
}

// The copy that the other suites' homes start with must be what a first run writes: the same
// schema and rows at the same time, with ids of its own.
TEST_F(FirstRunSeed, TheCopyATestHomeStartsWithIsAFirstRunWithItsOwnIds)
{
    test::await(DatabaseService::instance().database());
    const auto real = test::openFile(DatabaseService::instance().databasePath());
    // A folder of its own keeps the copy apart from the database that the service has just
    // created.
    const QString copyPath = homePath() + u"/copy/pos.db"_s;
    test::writeFirstRunDatabase(copyPath);
    const auto copy = test::openFile(copyPath);

    EXPECT_EQ(test::userVersion(*copy), 7);
    EXPECT_EQ(test::scalar(*copy, u"PRAGMA journal_mode"_s).toString(), u"wal"_s);
    EXPECT_EQ(test::schemaSnapshot(*copy), test::schemaSnapshot(*real));

    // The word boundary keeps columns such as user_id out, because an underscore counts as a word
    // character. The 36 characters are 32 hex digits and 4 hyphens.
    static const QRegularExpression id(u"\\bid=[0-9a-f-]{36}"_s);
    // Runs up to the next comma, which bcrypt text never contains, so the columns after it are
    // still compared.
    static const QRegularExpression hash(u"password_hash=[^,]*"_s);
    // Replaces what must differ between two first runs, the ids and the salted hash, and leaves
    // the rest, timestamps included, to be compared exactly.
    const auto masked = [](Connection& db) {
        QStringList lines = test::dataSnapshot(db);
        for (QString& line : lines) {
            line.replace(id, u"id=*"_s).replace(hash, u"password_hash=*"_s);
        }
        return lines;
    };
    EXPECT_EQ(masked(*copy), masked(*real));

    // UNION ALL keeps repeated ids, so the size check sees one entry per row: 1 user, 1 category,
    // 5 expense categories and 1 audit entry make 8.
    const QString idsSql
        = u"SELECT id FROM users UNION ALL SELECT id FROM categories "
          "UNION ALL SELECT id FROM expense_categories UNION ALL SELECT id FROM audit_logs"_s;
    QStringList realIds;
    for (const ValueRow& row : real->rawQuery(idsSql)) {
        realIds.append(row.value(u"id"_s).toString());
    }
    const ValueRows copyIds = copy->rawQuery(idsSql);
    ASSERT_EQ(copyIds.size(), realIds.size());
    // The masking above hid the ids, so their form and their difference from the real ones are
    // checked here.
    for (const ValueRow& row : copyIds) {
        EXPECT_TRUE(isNewId(row.value(u"id"_s)));
        EXPECT_FALSE(realIds.contains(row.value(u"id"_s).toString()));
    }
    // The hash was masked as well; this shows that the copy still accepts the initial password.
    const QString copiedHash = test::scalar(*copy, u"SELECT password_hash FROM users"_s).toString();
    EXPECT_TRUE(verifySecret(initialOwnerPassword(), copiedHash));
}

TEST_F(FirstRunSeed, OwnerPasswordWithQuotesAndNonAsciiTextIsKeptExactly)
{
    // Declared before the connection, so it is destroyed after it and the folder outlives the open
    // file.
    QTemporaryDir dir;
    const auto db = test::openFile(dir.filePath(u"seed.db"_s));
    // The tables must exist before seedFirstRun can insert into them.
    createSchema(*db);
    // The single quote would end an SQL literal and the rest would run as a statement if the text
    // ever reached SQL unescaped. The ü takes two bytes in UTF-8, so a wrong conversion would
    // change the hashed secret.
    const QString password = u"it's \"x\"; DROP TABLE users; -- ü"_s;
    seedFirstRun(*db, password);
    const QString hash = test::scalar(*db, u"SELECT password_hash FROM users"_s).toString();
    EXPECT_TRUE(verifySecret(password, hash));
    EXPECT_EQ(test::scalar(*db, u"SELECT value FROM app_settings WHERE key = 'store_name'"_s), u"My Café"_s);
}

} // namespace
} // namespace zavod
