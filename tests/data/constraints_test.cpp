/*
 * Checks the rules that the database schema itself enforces: lists of allowed values, uniqueness,
 * required columns, case-insensitive names and foreign keys. The cases are tables of data, and a
 * test walks each table, tries the write on the real schema and compares whether SQLite refused
 * it. Value and uniqueness rules are tried with foreign keys off, so rows may name parents that do
 * not exist; the reference cases need them enforced and start from a fixed set of linked rows.
 * Cases that would get in each other's way run in a transaction that is rolled back.
 */
#include "database_probe.h"

#include <SQLiteCpp/Exception.h>
#include <gtest/gtest.h>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

// Runs `body` in a transaction that is always rolled back, so each case starts from the same rows.
template <typename F> void inRolledBackTransaction(Connection& db, F body)
{
    // SQLite does not nest BEGIN, so the body must not start or end a transaction of its own.
    db.execute(u"BEGIN"_s);
    // A failed ASSERT in the body only returns from the body and does not throw, so it reaches the
    // ROLLBACK at the end. The catch is for real exceptions, which would otherwise leave the
    // transaction open and make the next BEGIN fail.
    try {
        body();
    } catch (...) {
        db.execute(u"ROLLBACK"_s);
        throw;
    }
    db.execute(u"ROLLBACK"_s);
}

// Tells whether SQLite turned the row away. Whatever SQLite::Exception comes counts as a refusal,
// so a new case has to name its table and columns correctly; an exception of another type passes
// through and fails the test.
bool refused(Connection& db, const QString& table, const QVariantMap& values)
{
    try {
        // The cases give just the columns they are about and leave the other required ones to
        // insertRow. A null QVariant is a given value too: the audit cases rely on it reaching the
        // table as NULL.
        test::insertRow(db, table, values);
        return false;
    } catch (const SQLite::Exception&) {
        return true;
    }
}

// A column that may hold only the listed words. A table with several such columns has an entry for
// each of them.
struct ChoiceCase {
    QString table;
    QString column;
    QStringList allowed;
};

// The words are stored in users' files, so they must match the schema letter for letter. A word
// newly allowed by the schema has to be added here as well, because the test tries these and two
// wrong ones and cannot discover others. The first word of each list is also tried in capitals, so
// it needs at least one letter.
const QList<ChoiceCase> kChoices = {
    {u"users"_s, u"role"_s, {u"owner"_s, u"admin"_s, u"manager"_s, u"cashier"_s}},
    {u"shifts"_s, u"status"_s, {u"open"_s, u"closed"_s}},
    {u"sales"_s, u"status"_s,
        {u"completed"_s, u"held"_s, u"returned"_s, u"partially_returned"_s, u"cancelled"_s}},
    {u"sale_payments"_s, u"method"_s, {u"cash"_s, u"card"_s, u"credit"_s, u"other"_s}},
    {u"returns"_s, u"refund_method"_s, {u"cash"_s, u"card"_s, u"credit"_s, u"other"_s}},
    {u"stock_movements"_s, u"type"_s,
        {u"in"_s, u"out"_s, u"transfer"_s, u"adjustment"_s, u"damage"_s, u"sale"_s, u"purchase"_s,
            u"return"_s}},
    {u"inventory_audits"_s, u"status"_s, {u"in_progress"_s, u"completed"_s, u"cancelled"_s}},
    {u"customer_transactions"_s, u"type"_s,
        {u"credit_sale"_s, u"payment"_s, u"adjustment"_s, u"return_credit"_s}},
    {u"supplier_transactions"_s, u"type"_s, {u"purchase_credit"_s, u"payment"_s, u"adjustment"_s}},
    {u"purchases"_s, u"status"_s, {u"received"_s, u"cancelled"_s}},
    {u"purchases"_s, u"payment_method"_s, {u"cash"_s, u"card"_s, u"credit"_s, u"other"_s}},
    {u"expenses"_s, u"payment_method"_s, {u"cash"_s, u"card"_s, u"credit"_s, u"other"_s}},
    {u"orders"_s, u"order_type"_s, {u"dine_in"_s, u"takeaway"_s, u"delivery"_s}},
    {u"orders"_s, u"status"_s, {u"open"_s, u"bill_requested"_s, u"billed"_s, u"closed"_s, u"cancelled"_s}},
    {u"orders"_s, u"source"_s, {u"pos"_s, u"waiter_app"_s, u"phone"_s}},
    {u"orders"_s, u"created_by_type"_s, {u"user"_s, u"waiter"_s}},
    {u"order_items"_s, u"added_by_type"_s, {u"user"_s, u"waiter"_s}},
    {u"call_logs"_s, u"status"_s, {u"ringing"_s, u"handled"_s, u"dismissed"_s}},
    {u"lan_sessions"_s, u"kind"_s, {u"waiter"_s, u"caller"_s}},
};

// The tests insert into the program's tables without creating them, so the base class has to
// provide a file with the schema already in place.
class Constraints : public test::SchemaFileTest { };

// Value rules do not depend on other rows, so they are checked without foreign keys.
TEST_F(Constraints, StoredChoicesAcceptTheirListAndRefuseAnythingElse)
{
    // Has to run outside a transaction, where alone SQLite obeys this setting. Without it a row
    // could be refused for a missing parent and not for the value under test.
    db().execute(u"PRAGMA foreign_keys = OFF"_s);
    // Nothing is rolled back here, so the accepted rows pile up in their tables. That works as
    // long as insertRow gives unique columns a different filler in each row.
    for (const ChoiceCase& choice : kChoices) {
        // Names the column in a failure message, for example sales.status.
        const std::string where = (choice.table + u'.' + choice.column).toStdString();
        for (const QString& value : choice.allowed) {
            EXPECT_FALSE(refused(db(), choice.table, {{choice.column, value}}))
                << where << " = " << value.toStdString();
        }
        // The made-up word begins with open, which some lists contain, so a rule that compared
        // only the beginning would let it through.
        EXPECT_TRUE(refused(db(), choice.table, {{choice.column, u"open_sesame"_s}})) << where;
        // The words are compared with case: users.role takes owner and must refuse OWNER.
        EXPECT_TRUE(refused(db(), choice.table, {{choice.column, choice.allowed.first().toUpper()}}))
            << where;
    }
    // A purchase may have no payment method. In SQL a CHECK that evaluates to NULL passes, so the
    // list of words does not stand in the way.
    EXPECT_FALSE(refused(db(), u"purchases"_s, {{u"payment_method"_s, QVariant()}}));
}

// Rows for one table that are inserted one after the other, with the verdict expected for the
// last. The list must not be empty, since the test always takes its last row.
struct RowsCase {
    const char* name;
    QString table;
    QList<QVariantMap> rows; // inserted in order; only the last one may be refused
    // True when the last row breaks the rule. False cases matter as much, as they show that a rule
    // is not wider than intended.
    bool lastRefused;
};

// Unique indexes in SQLite treat NULLs as different, so any number of products may lack a barcode.
// Stock-count lines are the exception to watch: two lines without a variant for the same product
// and count must collide, which a plain unique index over the three columns would not achieve. For
// orders, open, bill_requested and billed occupy a table, while closed and cancelled free it;
// orders without a table never collide. User, category and table names are unique without regard
// to case, whereas product and customer names may repeat.
const QList<RowsCase> kUniqueness = {
    {"user names differ only in case", u"users"_s,
        {{{u"username"_s, u"Admin"_s}}, {{u"username"_s, u"admin"_s}}}, true},
    {"different user names", u"users"_s, {{{u"username"_s, u"admin"_s}}, {{u"username"_s, u"cashier"_s}}},
        false},
    {"category names differ only in case", u"categories"_s,
        {{{u"name"_s, u"Coffee"_s}}, {{u"name"_s, u"coffee"_s}}}, true},
    {"add-on group names differ only in case", u"addon_groups"_s,
        {{{u"name"_s, u"Milk"_s}}, {{u"name"_s, u"MILK"_s}}}, true},
    {"expense category names differ only in case", u"expense_categories"_s,
        {{{u"name"_s, u"Rent"_s}}, {{u"name"_s, u"rent"_s}}}, true},
    {"café table names differ only in case", u"cafe_tables"_s,
        {{{u"name"_s, u"T1"_s}}, {{u"name"_s, u"t1"_s}}}, true},
    {"waiter user names differ only in case", u"waiters"_s,
        {{{u"username"_s, u"Sami"_s}}, {{u"username"_s, u"sami"_s}}}, true},
    {"product names may repeat", u"products"_s, {{{u"name"_s, u"Coffee"_s}}, {{u"name"_s, u"coffee"_s}}},
        false},
    {"customer names may repeat", u"customers"_s, {{{u"name"_s, u"Ali"_s}}, {{u"name"_s, u"ALI"_s}}}, false},
    {"two products without barcode", u"products"_s,
        {{{u"barcode"_s, QVariant()}}, {{u"barcode"_s, QVariant()}}}, false},
    {"two products with one barcode", u"products"_s, {{{u"barcode"_s, u"123"_s}}, {{u"barcode"_s, u"123"_s}}},
        true},
    {"two variants without barcode", u"product_variants"_s,
        {{{u"barcode"_s, QVariant()}}, {{u"barcode"_s, QVariant()}}}, false},
    {"two variants with one barcode", u"product_variants"_s,
        {{{u"barcode"_s, u"9"_s}}, {{u"barcode"_s, u"9"_s}}}, true},
    {"two waiters without PIN", u"waiters"_s, {{{u"pin_hash"_s, QVariant()}}, {{u"pin_hash"_s, QVariant()}}},
        false},
    {"two waiters with one PIN", u"waiters"_s, {{{u"pin_hash"_s, u"$2a$x"_s}}, {{u"pin_hash"_s, u"$2a$x"_s}}},
        true},
    {"stock-count line twice without variant", u"inventory_audit_items"_s,
        {{{u"audit_id"_s, u"a"_s}, {u"product_id"_s, u"p"_s}, {u"variant_id"_s, QVariant()}},
            {{u"audit_id"_s, u"a"_s}, {u"product_id"_s, u"p"_s}, {u"variant_id"_s, QVariant()}}},
        true},
    {"stock-count lines of a product and of its variant", u"inventory_audit_items"_s,
        {{{u"audit_id"_s, u"a"_s}, {u"product_id"_s, u"p"_s}, {u"variant_id"_s, QVariant()}},
            {{u"audit_id"_s, u"a"_s}, {u"product_id"_s, u"p"_s}, {u"variant_id"_s, u"v"_s}}},
        false},
    {"stock-count line of one variant twice", u"inventory_audit_items"_s,
        {{{u"audit_id"_s, u"a"_s}, {u"product_id"_s, u"p"_s}, {u"variant_id"_s, u"v"_s}},
            {{u"audit_id"_s, u"a"_s}, {u"product_id"_s, u"p"_s}, {u"variant_id"_s, u"v"_s}}},
        true},
    {"same product in two counts", u"inventory_audit_items"_s,
        {{{u"audit_id"_s, u"a"_s}, {u"product_id"_s, u"p"_s}},
            {{u"audit_id"_s, u"b"_s}, {u"product_id"_s, u"p"_s}}},
        false},
    {"open and bill-requested order at one table", u"orders"_s,
        {{{u"table_id"_s, u"t"_s}, {u"status"_s, u"open"_s}},
            {{u"table_id"_s, u"t"_s}, {u"status"_s, u"bill_requested"_s}}},
        true},
    {"two billed orders at one table", u"orders"_s,
        {{{u"table_id"_s, u"t"_s}, {u"status"_s, u"billed"_s}},
            {{u"table_id"_s, u"t"_s}, {u"status"_s, u"billed"_s}}},
        true},
    {"closed and cancelled orders leave the table free", u"orders"_s,
        {{{u"table_id"_s, u"t"_s}, {u"status"_s, u"closed"_s}},
            {{u"table_id"_s, u"t"_s}, {u"status"_s, u"cancelled"_s}},
            {{u"table_id"_s, u"t"_s}, {u"status"_s, u"open"_s}}},
        false},
    {"open orders at two tables", u"orders"_s,
        {{{u"table_id"_s, u"t"_s}, {u"status"_s, u"open"_s}},
            {{u"table_id"_s, u"u"_s}, {u"status"_s, u"open"_s}}},
        false},
    {"open orders without table", u"orders"_s,
        {{{u"table_id"_s, QVariant()}, {u"status"_s, u"open"_s}},
            {{u"table_id"_s, QVariant()}, {u"status"_s, u"open"_s}}},
        false},
    {"invoice number twice", u"sales"_s, {{{u"invoice_no"_s, u"INV-1"_s}}, {{u"invoice_no"_s, u"INV-1"_s}}},
        true},
    {"return number twice", u"returns"_s, {{{u"return_no"_s, u"R-1"_s}}, {{u"return_no"_s, u"R-1"_s}}}, true},
    {"purchase number twice", u"purchases"_s,
        {{{u"purchase_no"_s, u"P-1"_s}}, {{u"purchase_no"_s, u"P-1"_s}}}, true},
    {"order number twice", u"orders"_s, {{{u"order_no"_s, u"O-1"_s}}, {{u"order_no"_s, u"O-1"_s}}}, true},
    {"session token twice", u"lan_sessions"_s, {{{u"token_hash"_s, u"h"_s}}, {{u"token_hash"_s, u"h"_s}}},
        true},
    {"setting key twice", u"app_settings"_s, {{{u"key"_s, u"locale"_s}}, {{u"key"_s, u"locale"_s}}}, true},
    {"add-on group twice for a product", u"product_addon_groups"_s,
        {{{u"product_id"_s, u"p"_s}, {u"group_id"_s, u"g"_s}},
            {{u"product_id"_s, u"p"_s}, {u"group_id"_s, u"g"_s}}},
        true},
    {"audit entry without user name", u"audit_logs"_s, {{{u"username"_s, QVariant()}}}, true},
    {"audit entry without action", u"audit_logs"_s, {{{u"action"_s, QVariant()}}}, true},
    {"audit entry with only user name and action", u"audit_logs"_s,
        {{{u"username"_s, u"system"_s}, {u"action"_s, u"system.x"_s}, {u"user_id"_s, QVariant()},
            {u"entity"_s, QVariant()}, {u"entity_id"_s, QVariant()}, {u"details"_s, QVariant()}}},
        false},
};

TEST_F(Constraints, UniqueAndRequiredValues)
{
    // Lets the cases use ids such as p or t that exist in no parent table. It has to come before
    // the first BEGIN, because SQLite ignores the setting inside a transaction.
    db().execute(u"PRAGMA foreign_keys = OFF"_s);
    for (const RowsCase& c : kUniqueness) {
        // Several cases write the same values, such as count a with product p, and would collide
        // with one another if the rows stayed.
        inRolledBackTransaction(db(), [&] {
            // Goes through all rows but the last. With the three orders closed, cancelled and
            // open, the first two must be accepted and the third is judged below; a case of a
            // single row skips the loop.
            for (qsizetype i = 0; i + 1 < c.rows.size(); ++i) {
                // A refusal here means that the case itself is wrong. The ASSERT leaves just this
                // case: its rows are rolled back and the next one runs.
                ASSERT_FALSE(refused(db(), c.table, c.rows.at(i))) << c.name;
            }
            EXPECT_EQ(refused(db(), c.table, c.rows.last()), c.lastRefused) << c.name;
        });
    }
}

// The queries name no collation, so the comparison follows the one declared for the column.
// SQLite's NOCASE folds the 26 ASCII letters and nothing else.
TEST_F(Constraints, NamesCompareWithoutCaseOnlyForAsciiLetters)
{
    // Leaves one name made of ASCII letters and one with an accented capital to compare against.
    test::insertRow(db(), u"products"_s, {{u"name"_s, u"Coffee"_s}});
    test::insertRow(db(), u"products"_s, {{u"name"_s, u"Ça"_s}});
    EXPECT_EQ(test::scalar(db(), u"SELECT COUNT(*) FROM products WHERE name = 'COFFEE'"_s).toInt(), 1);
    // The plain letter would match in either case, but Ç and ç remain different characters, so
    // nothing is found. Names in Arabic or with accents are thus compared exactly, apart from
    // their ASCII letters.
    EXPECT_EQ(test::scalar(db(), u"SELECT COUNT(*) FROM products WHERE name = 'çA'"_s).toInt(), 0);
}

// One statement that either takes dependent rows along or must be refused. The count distinguishes
// the two: 0 after a cascade, and the former number after a refusal.
struct ReferenceCase {
    const char* name;
    QString statement;
    bool refused;
    QString countAfter; // a query whose count the statement must leave at `expectedCount`
    int expectedCount = 0;
};

// Rows every case starts from: a sale with a line and a payment, a return, a purchase, a count, a
// café order, and products referenced in different ways.
const QStringList kReferenceRows = {
    u"INSERT INTO users (id, username, password_hash, full_name, role, created_at, updated_at) "
    "VALUES ('u1', 'owner', 'h', 'Owner', 'owner', 't', 't')"_s,
    u"INSERT INTO products (id, name, sale_price, created_at, updated_at) VALUES "
    "('sold', 'Sold', 1, 't', 't'), ('moved', 'Moved', 1, 't', 't'), ('ordered', 'Ordered', 1, 't', 't'), "
    "('free', 'Free', 1, 't', 't')"_s,
    u"INSERT INTO product_options (id, product_id, name, values_json, created_at, updated_at) "
    "VALUES ('o1', 'free', 'Size', '[]', 't', 't')"_s,
    u"INSERT INTO product_variants (id, product_id, name, option_values_json, sale_price, created_at, "
    u"updated_at) "
    "VALUES ('v1', 'free', 'Big', '[]', 1, 't', 't')"_s,
    u"INSERT INTO addon_groups (id, name, created_at, updated_at) VALUES ('g1', 'Milk', 't', 't')"_s,
    u"INSERT INTO addons (id, group_id, name, created_at, updated_at) VALUES ('a1', 'g1', 'Oat', 't', 't')"_s,
    u"INSERT INTO product_addon_groups (product_id, group_id) VALUES ('free', 'g1')"_s,
    u"INSERT INTO sales (id, invoice_no, user_id, subtotal, total, created_at, updated_at) "
    "VALUES ('s1', 'INV-1', 'u1', 1, 1, 't', 't')"_s,
    u"INSERT INTO sale_items (id, sale_id, product_id, product_name, qty, unit_price, cost_price, "
    u"line_total, "
    "created_at) VALUES ('si1', 's1', 'sold', 'Sold', 1, 1, 0, 1, 't')"_s,
    u"INSERT INTO sale_payments (id, sale_id, method, amount, created_at) VALUES ('sp1', 's1', 'cash', 1, 't')"_s,
    u"INSERT INTO sales (id, invoice_no, user_id, subtotal, total, created_at, updated_at) "
    "VALUES ('s2', 'INV-2', 'u1', 1, 1, 't', 't')"_s,
    u"INSERT INTO returns (id, return_no, sale_id, user_id, refund_method, subtotal, total, created_at) "
    "VALUES ('r1', 'R-1', 's2', 'u1', 'cash', 1, 1, 't')"_s,
    u"INSERT INTO stock_movements (id, product_id, type, qty, stock_after, created_at) "
    "VALUES ('m1', 'moved', 'in', 1, 1, 't')"_s,
    u"INSERT INTO purchases (id, purchase_no, user_id, subtotal, total, received_at, created_at, updated_at) "
    "VALUES ('pu1', 'P-1', 'u1', 1, 1, 't', 't', 't')"_s,
    u"INSERT INTO purchase_items (id, purchase_id, product_id, qty, unit_cost, line_total, created_at) "
    "VALUES ('pi1', 'pu1', 'moved', 1, 1, 1, 't')"_s,
    u"INSERT INTO inventory_audits (id, user_id, started_at, created_at, updated_at) VALUES ('ia1', 'u1', 't', 't', 't')"_s,
    u"INSERT INTO inventory_audit_items (id, audit_id, product_id, product_name, expected_qty, created_at, "
    u"updated_at) "
    "VALUES ('iai1', 'ia1', 'moved', 'Moved', 1, 't', 't')"_s,
    u"INSERT INTO orders (id, order_no, order_type, opened_at, created_at, updated_at) "
    "VALUES ('or1', 'O-1', 'takeaway', 't', 't', 't')"_s,
    u"INSERT INTO order_items (id, order_id, product_id, product_name, qty, unit_price, line_total, "
    u"created_at, "
    "updated_at) VALUES ('oi1', 'or1', 'ordered', 'Ordered', 1, 1, 1, 't', 't')"_s,
};

// Each case relies on the starting rows. Sale s1 has one line and one payment, so the sum falls
// from 2 to 0 when it goes. Sale s2 exists for its return r1 and has no lines, so the return is
// what blocks its deletion. The product free has an option, a variant and a group link but no
// sale, movement or order, and can therefore be deleted. For refused inserts the count is that of
// the starting rows, for example two sales. A change to the starting rows can change these
// numbers.
const QList<ReferenceCase> kReferences = {
    {"deleting a sale takes its lines and payments", u"DELETE FROM sales WHERE id = 's1'"_s, false,
        u"SELECT (SELECT COUNT(*) FROM sale_items) + (SELECT COUNT(*) FROM sale_payments)"_s, 0},
    {"deleting a product takes its options, variants and add-on groups",
        u"DELETE FROM products WHERE id = 'free'"_s, false,
        u"SELECT (SELECT COUNT(*) FROM product_options) + (SELECT COUNT(*) FROM product_variants) "
        "+ (SELECT COUNT(*) FROM product_addon_groups)"_s,
        0},
    {"deleting an add-on group takes its add-ons and product links",
        u"DELETE FROM addon_groups WHERE id = 'g1'"_s, false,
        u"SELECT (SELECT COUNT(*) FROM addons) + (SELECT COUNT(*) FROM product_addon_groups)"_s, 0},
    {"deleting a purchase takes its lines", u"DELETE FROM purchases WHERE id = 'pu1'"_s, false,
        u"SELECT COUNT(*) FROM purchase_items"_s, 0},
    {"deleting a count takes its lines", u"DELETE FROM inventory_audits WHERE id = 'ia1'"_s, false,
        u"SELECT COUNT(*) FROM inventory_audit_items"_s, 0},
    {"deleting an order takes its lines", u"DELETE FROM orders WHERE id = 'or1'"_s, false,
        u"SELECT COUNT(*) FROM order_items"_s, 0},
    {"a sold product cannot be deleted", u"DELETE FROM products WHERE id = 'sold'"_s, true,
        u"SELECT COUNT(*) FROM products WHERE id = 'sold'"_s, 1},
    {"a product with stock movements cannot be deleted", u"DELETE FROM products WHERE id = 'moved'"_s, true,
        u"SELECT COUNT(*) FROM products WHERE id = 'moved'"_s, 1},
    {"a product on an order line cannot be deleted", u"DELETE FROM products WHERE id = 'ordered'"_s, true,
        u"SELECT COUNT(*) FROM products WHERE id = 'ordered'"_s, 1},
    {"a sale with a return cannot be deleted", u"DELETE FROM sales WHERE id = 's2'"_s, true,
        u"SELECT COUNT(*) FROM sales WHERE id = 's2'"_s, 1},
    {"a user with sales cannot be deleted", u"DELETE FROM users WHERE id = 'u1'"_s, true,
        u"SELECT COUNT(*) FROM users"_s, 1},
    {"a sale line needs an existing product",
        u"INSERT INTO sale_items (id, sale_id, product_id, product_name, qty, unit_price, cost_price, "
        u"line_total, "
        "created_at) VALUES ('si2', 's1', 'nope', 'X', 1, 1, 0, 1, 't')"_s,
        true, u"SELECT COUNT(*) FROM sale_items"_s, 1},
    {"a sale needs an existing user",
        u"INSERT INTO sales (id, invoice_no, user_id, subtotal, total, created_at, updated_at) "
        "VALUES ('s3', 'INV-3', 'nobody', 1, 1, 't', 't')"_s,
        true, u"SELECT COUNT(*) FROM sales"_s, 2},
    {"an order needs an existing table",
        u"INSERT INTO orders (id, order_no, order_type, table_id, opened_at, created_at, updated_at) "
        "VALUES ('or2', 'O-2', 'dine_in', 'nowhere', 't', 't', 't')"_s,
        true, u"SELECT COUNT(*) FROM orders"_s, 1},
};

// Foreign keys are not switched on here. The refused cases pass only if the connection enforces
// them already, so this also covers that setting.
TEST_F(Constraints, CascadesAndRefusedReferences)
{
    // Runs outside the rolled-back transactions, so the rows outlast each case. Parents stand
    // before their children in the list, because a child without its parent would be refused at
    // once.
    for (const QString& statement : kReferenceRows) {
        db().execute(statement);
    }
    // Rolling back brings deleted rows back, so one case may delete s1 and a later one may add a
    // line to it.
    for (const ReferenceCase& c : kReferences) {
        inRolledBackTransaction(db(), [&] {
            bool wasRefused = false;
            try {
                // A foreign key violation undoes this statement but leaves the transaction open,
                // so the count below can still be read and the ROLLBACK has something to end.
                db().execute(c.statement);
            } catch (const SQLite::Exception& e) {
                wasRefused = true;
                // Makes sure the refusal is about a reference. An insert that missed a required
                // column would also throw and could otherwise pass for a correct refusal.
                EXPECT_NE(QString::fromUtf8(e.what()).indexOf(u"FOREIGN KEY"_s), -1)
                    << c.name << ": " << e.what();
            }
            EXPECT_EQ(wasRefused, c.refused) << c.name;
            // Counted before the rollback, while the effect of the statement is still visible.
            EXPECT_EQ(test::scalar(db(), c.countAfter).toInt(), c.expectedCount) << c.name;
        });
    }
}

} // namespace
} // namespace zavod
