/*
 * Checks that old database files are upgraded to the current schema, version 7, and that their
 * rows come through as intended. UpgradedFile puts a legacy file where the application expects its
 * database, lets DatabaseService open it and compares the result with a newly created schema. The
 * MigrationStep tests go one level lower: they build a schema of one version, insert rows, run a
 * single step through runStep and read the rows back. Old rows carry kThen and the clock stands at
 * kNow, so a timestamp shows whether a step wrote to a row. StepRunTwice repeats each step on its
 * own result and expects no change.
 */
#include "data/database_service.h"
#include "data/migrations.h"
#include "data/schema.h"
#include "database_probe.h"
#include "legacy_files.h"
#include "support/test_environment.h"

#include <QSet>

#include <gtest/gtest.h>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

// The time in rows inserted before a step runs. A row that still carries it in updated_at was not
// marked as changed.
const QString kThen = u"2025-01-01T08:00:00.000Z"_s;
// The same instant as m_clock in MigrationStep, written as the steps store it. The two must be
// changed together.
const QString kNow = u"2026-03-14T09:30:00.000Z"_s;

// Sorting by rowid gives the keys in the order they were inserted, so callers compare the order as
// well as the contents.
QStringList settingKeys(Connection& db)
{
    QStringList keys;
    for (const ValueRow& row : db.query(u"app_settings"_s, {.orderBy = u"rowid"_s})) {
        keys.append(row.value(u"key"_s).toString());
    }
    return keys;
}

// Returns the lines of a that b lacks, in the order of a. Called both ways round on two schema
// snapshots, it gives what was added and what was removed.
QStringList onlyIn(const QStringList& a, const QStringList& b)
{
    const QSet<QString> other(b.cbegin(), b.cend());
    QStringList out;
    for (const QString& line : a) {
        if (!other.contains(line)) {
            out.append(line);
        }
    }
    return out;
}

// The key is the version a step leads to: 3 takes a version-2 database to version 3. The step runs
// inside an exclusive transaction opened here, so the caller must not have one open. If the step
// throws, COMMIT is not reached.
void runStep(Connection& db, int version)
{
    db.execute(u"BEGIN EXCLUSIVE"_s);
    SchemaMigrations::steps().at(version)(db);
    db.execute(u"COMMIT"_s);
}

// One old file and the settings its upgrade should leave. Legacy files have no rows, so
// settingsAdded is the whole expected content of app_settings, in insertion order.
struct LegacyCase {
    const char* name;
    int version;
    test::WaiterPins pins;
    QStringList settingsAdded;
};

// The order counts, because the list is compared with the result of settingKeys.
const QStringList kVersion6Settings = {u"business_mode"_s, u"lan_server_enabled"_s, u"lan_server_port"_s,
    u"print_bill_on_request"_s, u"default_order_type"_s};

// Starts without a database, so that the test can put a legacy file in its place before the
// service opens it.
class UpgradedFile : public test::TempHomeTest, public ::testing::WithParamInterface<LegacyCase> {
protected:
    UpgradedFile()
        : TempHomeTest(StartingDatabase::none)
    {
    }
};

TEST_P(UpgradedFile, EndsWithTheSchemaOfANewFileAndNoFirstRunRows)
{
    const LegacyCase& legacy = GetParam();
    QTemporaryDir referenceDir;
    const auto reference = test::openFile(referenceDir.filePath(u"new.db"_s));
    // The schema of a new file is the yardstick, so the expected result follows schema changes
    // without an edit here.
    createSchema(*reference);

    const QString path = DatabaseService::instance().databasePath();
    // SQLite creates a missing file but not a missing folder, so the folder has to exist before
    // the legacy file is built.
    QDir().mkpath(appDataPath());
    test::buildLegacyFile(path, legacy.version, legacy.pins);
    // Taken before the upgrade, for the exact comparison at the end. The inner block ends the use
    // of this handle before the service opens the same file.
    QStringList before;
    {
        const auto db = test::openFile(path);
        before = test::schemaSnapshot(*db);
    }

    // Asking the service for its database is what runs the upgrade; the test calls no step itself.
    test::await(DatabaseService::instance().database());
    // Reads the result through a separate connection, so the checks see what was stored in the
    // file.
    const auto db = test::openFile(path);
    EXPECT_EQ(test::userVersion(*db), 7);
    // WAL mode is recorded in the database file, which is why this other connection can see it.
    EXPECT_EQ(test::scalar(*db, u"PRAGMA journal_mode"_s).toString(), u"wal"_s);
    const QStringList after = test::schemaSnapshot(*db);
    EXPECT_EQ(after, test::schemaSnapshot(*reference));
    // These tables were empty in the legacy file, so any row found now would have been added by
    // the upgrade.
    for (const QString& table : {u"users"_s, u"categories"_s, u"expense_categories"_s, u"audit_logs"_s}) {
        EXPECT_EQ(test::scalar(*db, u"SELECT COUNT(*) FROM "_s + table).toInt(), 0) << table.toStdString();
    }
    EXPECT_EQ(settingKeys(*db), legacy.settingsAdded);

    // With the pin column already there, the last step may add one index and nothing else. The
    // second check, with the arguments swapped, makes sure no line was removed or altered.
    if (legacy.version == 6 && legacy.pins == test::WaiterPins::present) {
        EXPECT_EQ(onlyIn(after, before),
            QStringList{u"index idx_waiters_pin on waiters: "_s + schemaIndex(u"idx_waiters_pin"_s).sql});
        EXPECT_TRUE(onlyIn(before, after).isEmpty());
    }
}

// The expected settings depend on which steps run. From version 2, step 3 adds expiry_warning_days
// and step 6 the five others; from version 4 or 5 only those five are added; from version 6 there
// are none.
INSTANTIATE_TEST_SUITE_P(Versions, UpgradedFile,
    ::testing::Values(LegacyCase{"v2", 2, test::WaiterPins::present,
                          QStringList{u"expiry_warning_days"_s} + kVersion6Settings},
        LegacyCase{"v4", 4, test::WaiterPins::present, kVersion6Settings},
        LegacyCase{"v5", 5, test::WaiterPins::present, kVersion6Settings},
        LegacyCase{"v6_with_pins", 6, test::WaiterPins::present, {}},
        LegacyCase{"v6_without_pins", 6, test::WaiterPins::absent, {}}),
    [](const ::testing::TestParamInfo<LegacyCase>& param) { return std::string(param.param.name); });

// A legacy file of the test's own, with a fixed clock for the steps' "now".
class MigrationStep : public test::ScratchFileTest {
protected:
    // Call it once, before inserting rows: it builds the schema in the fixture's own database,
    // which must still be empty.
    void open(int version, test::WaiterPins pins = test::WaiterPins::present)
    {
        test::buildLegacySchema(db(), version, pins);
    }

    // Stands at kNow until a test moves it, so the times a step writes can be compared as exact
    // text.
    test::ScopedFakeClock m_clock{QDateTime(QDate(2026, 3, 14), QTime(9, 30), Qt::UTC)};
};

// The name serves as the row id too, so it must differ between cases. Every row is created at
// kThen, so an updatedAt equal to kThen means the category was not edited.
struct ExpenseNameCase {
    const char* name;
    QString stored;
    QString updatedAt;
    QString expected;
};

// A category is renamed only if it still has its exact English name, has not been edited and its
// Arabic name is free. Each of the three middle cases breaks one of these conditions and keeps its
// stored name.
TEST_F(MigrationStep, Version3GivesUneditedEnglishExpenseCategoriesTheirArabicNames)
{
    open(2);
    const QList<ExpenseNameCase> cases = {
        {"unedited English word", u"Rent"_s, kThen, u"إيجار"_s},
        {"edited since creation", u"Utilities"_s, u"2025-02-01T08:00:00.000Z"_s, u"Utilities"_s},
        {"other letter case", u"salaries"_s, kThen, u"salaries"_s},
        {"Arabic name already taken", u"Supplies"_s, kThen, u"Supplies"_s},
        {"another unedited word", u"Other"_s, kThen, u"أخرى"_s},
    };
    // Holds the Arabic name that the Supplies row would otherwise receive.
    db().execute(
        u"INSERT INTO expense_categories (id, name, created_at, updated_at) VALUES ('taken', ?, ?, ?)"_s,
        {u"مستلزمات"_s, kThen, kThen});
    for (const ExpenseNameCase& c : cases) {
        db().execute(
            u"INSERT INTO expense_categories (id, name, created_at, updated_at) VALUES (?, ?, ?, ?)"_s,
            {QString::fromUtf8(c.name), c.stored, kThen, c.updatedAt});
    }
    db().execute(u"INSERT INTO app_settings (key, value, updated_at) VALUES ('locale', 'ar', ?)"_s, {kThen});

    runStep(db(), 3);

    for (const ExpenseNameCase& c : cases) {
        EXPECT_EQ(test::scalar(db(), u"SELECT name FROM expense_categories WHERE id = ?"_s,
                      {QString::fromUtf8(c.name)}),
            c.expected)
            << c.name;
    }
    EXPECT_EQ(test::scalar(db(), u"SELECT name FROM expense_categories WHERE id = 'taken'"_s), u"مستلزمات"_s);
    // Joins value and time so that one comparison covers both: the setting must be 30 and must
    // have been written at kNow.
    EXPECT_EQ(test::scalar(db(),
                  u"SELECT value || ' ' || updated_at FROM app_settings WHERE key = "
                  "'expiry_warning_days'"_s),
        u"30 "_s + kNow);
    EXPECT_TRUE(SchemaMigrations::hasColumn(db(), u"products"_s, u"expiry_date"_s));
}

TEST_F(MigrationStep, Version4CorrectsNegativeSupplierBalancesAndSettlesUnpaidPurchasesOldestFirst)
{
    open(3);
    const auto supplier = [this](const QString& id, int balance) {
        db().execute(
            u"INSERT INTO suppliers (id, name, balance, created_at, updated_at) VALUES (?, ?, ?, ?, ?)"_s,
            {id, id, balance, kThen, kThen});
    };
    // Subtotal equals total, so total minus paid is the open amount. receivedAt sets the order of
    // settlement, and a null supplierId makes a purchase without a supplier.
    const auto purchase = [this](const QString& id, const QVariant& supplierId, int total, int paid,
                              const QString& receivedAt, const QString& status = u"received"_s) {
        db().execute(
            u"INSERT INTO purchases (id, purchase_no, supplier_id, user_id, status, subtotal, total, "
            "paid_amount, received_at, created_at, updated_at) VALUES (?, ?, ?, 'u', ?, ?, ?, ?, ?, ?, ?)"_s,
            {id, id, supplierId, status, total, total, paid, receivedAt, kThen, kThen});
    };
    db().execute(u"PRAGMA foreign_keys = OFF"_s); // purchases name a user that this fixture leaves out
    supplier(u"negative"_s, -250);
    supplier(u"owed"_s, 100);
    // The newer purchase is inserted first on purpose: a step that went by insertion order instead
    // of received_at would pay the wrong one.
    purchase(u"owed-newer"_s, u"owed"_s, 70, 0, u"2025-01-05T00:00:00.000Z"_s);
    purchase(u"owed-older"_s, u"owed"_s, 100, 20, u"2025-01-01T00:00:00.000Z"_s);
    supplier(u"negative-with-debt"_s, -40);
    purchase(u"nwd"_s, u"negative-with-debt"_s, 30, 0, kThen);
    // A cancelled purchase and one without a supplier must both be left alone, although each has
    // 50 open.
    supplier(u"cancelled-only"_s, 0);
    purchase(u"cancelled"_s, u"cancelled-only"_s, 50, 0, kThen, u"cancelled"_s);
    purchase(u"walk-in"_s, QVariant(), 50, 0, kThen);
    // The balance of 500 is more than the 100 open, so nothing counts as already paid.
    supplier(u"covered"_s, 500);
    purchase(u"covered-1"_s, u"covered"_s, 100, 0, kThen);
    // Nothing is owed but 150 purchases are each short by 1, so all of them must be settled. The
    // seconds repeat after 60, so several purchases share the same received_at.
    supplier(u"many"_s, 0);
    for (int i = 0; i < 150; ++i) {
        purchase(u"many-%1"_s.arg(i, 3, 10, QChar(u'0')), u"many"_s, 2, 1,
            u"2025-01-01T00:00:%1.000Z"_s.arg(i % 60, 2, 10, QChar(u'0')));
    }

    runStep(db(), 4);

    const auto paid = [this](const QString& id) {
        return test::scalar(db(), u"SELECT paid_amount FROM purchases WHERE id = ?"_s, {id}).toInt();
    };
    const auto balance = [this](const QString& id) {
        return test::scalar(db(), u"SELECT balance FROM suppliers WHERE id = ?"_s, {id}).toInt();
    };
    EXPECT_EQ(balance(u"negative"_s), 0);
    EXPECT_EQ(balance(u"negative-with-debt"_s), 0);
    // Sorting by amount puts the 250 entry before the 40 one. Exactly two entries means that only
    // the suppliers with a negative balance received a correction.
    const ValueRows entries = db().query(u"supplier_transactions"_s, {.orderBy = u"amount DESC"_s});
    ASSERT_EQ(entries.size(), 2);
    // The correction is the amount that lifts the balance to zero: -250 + 250 = 0. Its note is in
    // English because this test stores no locale.
    const ValueRow& entry = entries.first();
    EXPECT_EQ(entry.value(u"supplier_id"_s), u"negative"_s);
    EXPECT_EQ(entry.value(u"type"_s), u"adjustment"_s);
    EXPECT_EQ(entry.value(u"amount"_s), 250);
    EXPECT_EQ(entry.value(u"balance_after"_s), 0);
    EXPECT_EQ(entry.value(u"notes"_s), u"Negative balance corrected to zero"_s);
    EXPECT_EQ(entry.value(u"created_at"_s), kNow);
    for (const QString& empty : {u"reference_type"_s, u"reference_id"_s, u"user_id"_s}) {
        EXPECT_TRUE(entry.value(empty).isNull()) << empty.toStdString();
    }
    EXPECT_EQ(entries.last().value(u"amount"_s), 40);
    EXPECT_EQ(test::scalar(db(), u"SELECT updated_at FROM suppliers WHERE id = 'negative'"_s), kNow);

    // The open amounts are 80 and 70, together 150, but the supplier is owed only 100, so 50 must
    // have been paid already. It goes to the older purchase, 20 + 50 = 70, and nothing is left for
    // the newer one.
    EXPECT_EQ(paid(u"owed-older"_s), 70);
    EXPECT_EQ(paid(u"owed-newer"_s), 0);
    EXPECT_EQ(test::scalar(db(), u"SELECT updated_at FROM purchases WHERE id = 'owed-older'"_s), kNow);
    // A purchase that receives nothing keeps its old time.
    EXPECT_EQ(test::scalar(db(), u"SELECT updated_at FROM purchases WHERE id = 'owed-newer'"_s), kThen);
    // The corrected balance is zero, so the whole 30 counts as paid.
    EXPECT_EQ(paid(u"nwd"_s), 30);
    EXPECT_EQ(paid(u"cancelled"_s), 0);
    EXPECT_EQ(paid(u"walk-in"_s), 0);
    EXPECT_EQ(paid(u"covered-1"_s), 0);
    EXPECT_EQ(
        test::scalar(db(), u"SELECT COUNT(*) FROM purchases WHERE supplier_id = 'many' AND paid_amount = 2"_s)
            .toInt(),
        150);
}

TEST_F(MigrationStep, Version4WritesItsNoteInTheInterfaceLanguage)
{
    // The null locale stands for a file without that setting, where the note falls back to
    // English.
    const QList<std::pair<QVariant, QString>> cases = {
        {u"ar"_s, u"تصحيح رصيد سالب إلى صفر"_s},
        {u"en"_s, u"Negative balance corrected to zero"_s},
        {QVariant(), u"Negative balance corrected to zero"_s},
    };
    for (const auto& [locale, note] : cases) {
        // Each case needs a fresh version-3 database, so the loop opens its own files instead of
        // using the fixture's.
        QTemporaryDir dir;
        const auto db = test::openFile(dir.filePath(u"l.db"_s));
        test::buildLegacySchema(*db, 3);
        if (!locale.isNull()) {
            db->execute(u"INSERT INTO app_settings (key, value, updated_at) VALUES ('locale', ?, ?)"_s,
                {locale, kThen});
        }
        // A balance of -1 is enough to produce one correction, and so the single note that is read
        // below.
        db->execute(
            u"INSERT INTO suppliers (id, name, balance, created_at, updated_at) VALUES ('s', 's', -1, ?, ?)"_s,
            {kThen, kThen});
        runStep(*db, 4);
        EXPECT_EQ(test::scalar(*db, u"SELECT notes FROM supplier_transactions"_s), note)
            << locale.toString().toStdString();
    }
}

TEST_F(MigrationStep, Version5RebuildsStockCountLinesPerVariantKeepingEveryLine)
{
    open(4);
    db().execute(u"INSERT INTO users (id, username, password_hash, full_name, role, created_at, updated_at) "
                 "VALUES ('u', 'u', 'h', 'U', 'owner', ?, ?)"_s,
        {kThen, kThen});
    db().execute(
        u"INSERT INTO products (id, name, sale_price, created_at, updated_at) VALUES ('p1', 'A', 1, ?, ?), "
        "('p2', 'B', 1, ?, ?)"_s,
        {kThen, kThen, kThen, kThen});
    db().execute(u"INSERT INTO inventory_audits (id, user_id, started_at, created_at, updated_at) "
                 "VALUES ('a', 'u', ?, ?, ?)"_s,
        {kThen, kThen, kThen});
    // The two lines differ where a copy could go wrong: l1 has a barcode and a fractional count,
    // while l2 has nulls and a later updated_at. A null turned into zero or a renewed time would
    // show up in the comparison.
    db().execute(
        u"INSERT INTO inventory_audit_items (id, audit_id, product_id, product_name, barcode, expected_qty, "
        "counted_qty, difference, created_at, updated_at) VALUES "
        "('l1', 'a', 'p1', 'A', '111', 5, 4.5, -0.5, ?, ?), ('l2', 'a', 'p2', 'B', NULL, 2, NULL, NULL, ?, ?)"_s,
        {kThen, kThen, kThen, u"2025-01-02T00:00:00.000Z"_s});
    // The columns are named because the rebuilt table has more of them; SELECT * would differ
    // before and after.
    const QString oldColumns = u"id, audit_id, product_id, product_name, barcode, expected_qty, counted_qty, "
                               "difference, created_at, updated_at"_s;
    const ValueRows before
        = db().rawQuery(u"SELECT "_s + oldColumns + u" FROM inventory_audit_items ORDER BY id"_s);

    runStep(db(), 5);

    EXPECT_EQ(
        db().rawQuery(u"SELECT "_s + oldColumns + u" FROM inventory_audit_items ORDER BY id"_s), before);
    // Lines counted before variants existed belong to the product itself, so both variant columns
    // stay null.
    EXPECT_EQ(test::scalar(db(),
                  u"SELECT COUNT(*) FROM inventory_audit_items WHERE variant_id IS NULL "
                  "AND variant_name IS NULL"_s)
                  .toInt(),
        2);
    // The old unique index allowed one line per product and count, which would block separate
    // lines for its variants, so it must be gone.
    const QStringList indexes = test::objectNames(db(), u"index"_s);
    EXPECT_FALSE(indexes.contains(u"idx_audit_items_product"_s));
    EXPECT_TRUE(indexes.contains(u"idx_audit_items_sku"_s));
    EXPECT_TRUE(indexes.contains(u"idx_audit_items_audit"_s));
    EXPECT_EQ(test::scalar(db(), u"SELECT COUNT(*) FROM pragma_table_info('stock_items')"_s).toInt(), 13);
    // The products have no variants, so each gives one row in the view.
    EXPECT_EQ(test::scalar(db(), u"SELECT COUNT(*) FROM stock_items"_s).toInt(), 2);
}

// A null key means that the phone must get no key at all. The name is also the row id and must be
// unique.
struct PhoneKeyCase {
    const char* name;
    QVariant phone;
    QVariant key;
};

// The cases fix the rule for a key: keep the digits, write them as ASCII, take the last nine, and
// store null if there are fewer than five. For example, +964 770 123 4567 has the digits
// 9647701234567, whose last nine are 701234567.
TEST_F(MigrationStep, Version6FillsCustomerPhoneKeysPageByPageWithoutTouchingTheRows)
{
    open(5);
    const QList<PhoneKeyCase> cases = {
        {"thirteen digits with plus and spaces", u"+964 770 123 4567"_s, u"701234567"_s},
        {"four digits", u"1234"_s, QVariant()},
        {"five digits", u"12-345"_s, u"12345"_s},
        {"seven digits", u"123-4567"_s, u"1234567"_s},
        {"nine digits", u"123456789"_s, u"123456789"_s},
        {"ten digits", u"1234567890"_s, u"234567890"_s},
        {"Arabic-Indic digits", u"٠٧٧٠١٢٣٤٥٦٧"_s, u"701234567"_s},
        {"Eastern Arabic-Indic digits", u"۱۲۳۴۵"_s, u"12345"_s},
        {"no digits", u"unknown"_s, QVariant()},
        {"empty", u""_s, QVariant()},
        {"none", QVariant(), QVariant()},
    };
    for (const PhoneKeyCase& c : cases) {
        db().execute(
            u"INSERT INTO customers (id, name, phone, created_at, updated_at) VALUES (?, ?, ?, ?, ?)"_s,
            {QString::fromUtf8(c.name), QString::fromUtf8(c.name), c.phone, kThen, kThen});
    }
    constexpr int kMany = 1203; // more than two pages
    // The padded counter gives every row its own id and an eleven-digit phone, from 07700000000
    // upwards, so a skipped or repeated page cannot go unnoticed.
    QList<std::pair<QString, SqlArgs>> many;
    for (int i = 0; i < kMany; ++i) {
        many.append(
            {u"INSERT INTO customers (id, name, phone, created_at, updated_at) VALUES (?, 'c', ?, ?, ?)"_s,
                {u"bulk-%1"_s.arg(i, 4, 10, QChar(u'0')), u"0770%1"_s.arg(i, 7, 10, QChar(u'0')), kThen,
                    kThen}});
    }
    db().batch(many);
    // A setting that is already there; the step has to leave its value and time as they are.
    db().execute(u"INSERT INTO app_settings (key, value, updated_at) VALUES ('business_mode', 'retail', ?)"_s,
        {kThen});

    runStep(db(), 6);

    for (const PhoneKeyCase& c : cases) {
        const QVariant key = test::scalar(
            db(), u"SELECT phone_key FROM customers WHERE id = ?"_s, {QString::fromUtf8(c.name)});
        // Null is compared separately, because a null and an empty text both become an empty
        // string in the next check.
        EXPECT_EQ(key.isNull(), c.key.isNull()) << c.name;
        EXPECT_EQ(key.toString(), c.key.toString()) << c.name;
    }
    // Dropping the first two of eleven digits leaves the last nine, so SQL can check every bulk
    // row: 07700000012 must have the key 700000012.
    EXPECT_EQ(test::scalar(db(),
                  u"SELECT COUNT(*) FROM customers WHERE id LIKE 'bulk-%' "
                  "AND phone_key = substr(phone, 3)"_s)
                  .toInt(),
        kMany);
    // Filling in a key is not an edit by the user, so no customer may get a new updated_at.
    EXPECT_EQ(
        test::scalar(db(), u"SELECT COUNT(*) FROM customers WHERE updated_at <> ?"_s, {kThen}).toInt(), 0);

    QStringList settings;
    for (const ValueRow& row : db().query(u"app_settings"_s, {.orderBy = u"rowid"_s})) {
        settings.append(row.value(u"key"_s).toString() + u'=' + row.value(u"value"_s).toString() + u'@'
            + row.value(u"updated_at"_s).toString());
    }
    // The existing setting keeps its value and kThen, and only the four missing ones are added,
    // with kNow.
    EXPECT_EQ(settings,
        (QStringList{u"business_mode=retail@"_s + kThen, u"lan_server_enabled=1@"_s + kNow,
            u"lan_server_port=8787@"_s + kNow, u"print_bill_on_request=0@"_s + kNow,
            u"default_order_type=takeaway@"_s + kNow}));
}

// Rows a file of `version` can hold that the steps above `version` have something to do with.
void addRowsForTheSteps(Connection& db, int version)
{
    // The numbered placeholder ?1 can be used several times, so a single argument fills all the
    // time columns.
    db.execute(u"INSERT INTO users (id, username, password_hash, full_name, role, created_at, updated_at) "
               "VALUES ('u', 'owner', 'h', 'Owner', 'owner', ?1, ?1)"_s,
        {kThen});
    // One category that step 3 renames and one that it must skip because it was edited.
    db.execute(u"INSERT INTO expense_categories (id, name, created_at, updated_at) VALUES "
               "('e1', 'Rent', ?1, ?1), ('e2', 'Utilities', ?1, '2025-06-01T00:00:00.000Z')"_s,
        {kThen});
    db.execute(u"INSERT INTO suppliers (id, name, balance, created_at, updated_at) VALUES "
               "('s1', 'Negative', -250, ?1, ?1), ('s2', 'Owed', 100, ?1, ?1)"_s,
        {kThen});
    // The open amounts are 80 + 70 = 150 against a balance of 100, so step 4 puts 50 on P1. After
    // that 100 is open and 100 is owed, which leaves nothing for a second run to settle.
    db.execute(u"INSERT INTO purchases (id, purchase_no, supplier_id, user_id, subtotal, total, paid_amount, "
               "received_at, created_at, updated_at) VALUES ('p1', 'P1', 's2', 'u', 80, 80, 0, ?1, ?1, ?1), "
               "('p2', 'P2', 's2', 'u', 70, 70, 0, '2025-02-01T00:00:00.000Z', ?1, ?1)"_s,
        {kThen});
    db.execute(
        u"INSERT INTO products (id, name, sale_price, created_at, updated_at) VALUES ('p', 'P', 1, ?1, ?1)"_s,
        {kThen});
    db.execute(u"INSERT INTO inventory_audits (id, user_id, started_at, created_at, updated_at) "
               "VALUES ('a', 'u', ?1, ?1, ?1)"_s,
        {kThen});
    db.execute(u"INSERT INTO inventory_audit_items (id, audit_id, product_id, product_name, expected_qty, "
               u"created_at, "
               "updated_at) VALUES ('l1', 'a', 'p', 'P', 1, ?1, ?1)"_s,
        {kThen});
    // One phone that gives a key and one that is too short for it.
    db.execute(u"INSERT INTO customers (id, name, phone, created_at, updated_at) VALUES "
               "('c1', 'A', '+964 770 123 4567', ?1, ?1), ('c2', 'B', '12', ?1, ?1)"_s,
        {kThen});
    // The waiters table does not exist before version 6. The row leaves out pin_hash, so the
    // statement does not depend on that column.
    if (version >= 6) {
        db.execute(u"INSERT INTO waiters (id, username, full_name, password_hash, created_at, updated_at) "
                   "VALUES ('w1', 'sami', 'Sami', 'h', ?1, ?1)"_s,
            {kThen});
    }
}

class StepRunTwice : public MigrationStep, public ::testing::WithParamInterface<int> { };

// Opens the version just below the step, runs the step once to get the state to keep, then runs it
// again and compares both schema and data.
TEST_P(StepRunTwice, ChangesNothingTheSecondTime)
{
    const int version = GetParam();
    open(version - 1);
    addRowsForTheSteps(db(), version - 1);
    runStep(db(), version);
    const QStringList schema = test::schemaSnapshot(db());
    const QStringList data = test::dataSnapshot(db());

    m_clock->advanceMs(60'000); // anything the second run touched would carry a new time
    runStep(db(), version);
    EXPECT_EQ(test::schemaSnapshot(db()), schema);
    EXPECT_EQ(test::dataSnapshot(db()), data);
}

// The value is the version a step leads to. Step 7 starts from a file with the pin column already
// present; the test below covers the file without it.
INSTANTIATE_TEST_SUITE_P(Steps, StepRunTwice, ::testing::Values(3, 4, 5, 6, 7),
    [](const ::testing::TestParamInfo<int>& param) { return "v" + std::to_string(param.param); });

TEST_F(MigrationStep, Version7AddsTheMissingPinColumnOnce)
{
    // Starts from the form of version 6 without the column, and checks that it is really missing
    // before the step adds it.
    open(6, test::WaiterPins::absent);
    EXPECT_FALSE(SchemaMigrations::hasColumn(db(), u"waiters"_s, u"pin_hash"_s));
    runStep(db(), 7);
    // An added column goes to the end of the table, so it has to be the last one listed.
    EXPECT_EQ(test::columnsOf(db(), u"waiters"_s).last(), u"pin_hash TEXT"_s);
    EXPECT_TRUE(test::objectNames(db(), u"index"_s).contains(u"idx_waiters_pin"_s));
}

} // namespace
} // namespace zavod
