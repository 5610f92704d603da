/*
 * Brings an older database file up to a newer schema version by running, in ascending order, the
 * step of each version that has one. `upgrade` looks the versions up in the table of steps, and a
 * step works directly on the connection it is given, mostly through small helpers that add what is
 * missing. Order matters within a step: tables and columns come before the indexes and the view
 * built on them, and data is filled in once its column exists. The supplier and phone-key steps
 * read rows into a list first and write afterwards, so that no query runs over rows being changed.
 */
#include "data/migrations.h"

#include "core/clock.h"
#include "data/connection.h"
#include "data/schema.h"
#include "data/seed.h"

#include <QStringList>

#include <algorithm>
#include <stdexcept>

namespace zavod {

using namespace Qt::StringLiterals;

// The steps are history: each one describes what its version changed and keeps doing exactly that,
// which is why the values they add are written out here rather than taken from today's defaults.

namespace {

// A table that already exists is left as it is, even where its columns differ from the definition,
// so new columns of an old table need `addColumnIfMissing` as well.
void createTablesIfMissing(Connection& db, const QStringList& tables)
{
    for (const QString& table : tables) {
        db.execute(ifNotExists(schemaTable(table).sql));
    }
}

void createIndexesIfMissing(Connection& db, const QStringList& indexes)
{
    for (const QString& index : indexes) {
        db.execute(ifNotExists(schemaIndex(index).sql));
    }
}

// OR IGNORE skips a row whose key is already taken, so a value the user has chosen survives; this
// relies on `key` being unique in the table.
void addSettingsIfMissing(Connection& db, const QList<std::pair<QString, QString>>& settings)
{
    const QString now = nowIso();
    for (const auto& [key, value] : settings) {
        db.execute(u"INSERT OR IGNORE INTO app_settings (key, value, updated_at) VALUES (?, ?, ?)"_s,
            {key, value, now});
    }
}

// The phone key as version 6 defined it: the digits (Arabic-Indic digits read as ASCII), none when
// fewer than 5, the last 9 when more.
QVariant phoneKeyOf(const QString& phone)
{
    QString digits;
    for (const QChar c : phone) {
        const char16_t code = c.unicode();
        if (code >= u'0' && code <= u'9') {
            digits.append(c);
        } else if (code >= 0x0660 && code <= 0x0669) {
            // The offset within the block is the digit's value: U+0663 - U+0660 = 3 gives '3'. The
            // next branch does the same for the extended Arabic-Indic digits, which have a block
            // of their own.
            digits.append(QChar(u'0' + (code - 0x0660)));
        } else if (code >= 0x06F0 && code <= 0x06F9) {
            digits.append(QChar(u'0' + (code - 0x06F0)));
        }
    }
    // The null QVariant is stored as NULL, so numbers that are too short share no key. Keeping the
    // last 9 digits makes forms with and without a prefix agree: "0123456789" and "+99 123456789"
    // both give "123456789".
    if (digits.size() < 5) {
        return QVariant();
    }
    return digits.size() > 9 ? digits.right(9) : digits;
}

// Marks the oldest unpaid received purchases of one supplier as paid until `excess` is used up.
void settleExcess(Connection& db, const QVariant& supplierId, qint64 excess, const QString& now)
{
    // Each pass reads the first 100 unpaid purchases again without an offset, since those paid in
    // full no longer match the condition. The loop ends because each row read has paid_amount <
    // total, so each update takes at least 1 from `excess`.
    while (excess > 0) {
        QueryOptions page;
        page.columns = {u"id"_s, u"total"_s, u"paid_amount"_s};
        page.where = u"supplier_id = ? AND status = 'received' AND paid_amount < total"_s;
        page.args = {supplierId};
        // id last only makes purchases with equal times come out in a fixed order.
        page.orderBy = u"received_at ASC, created_at ASC, id ASC"_s;
        page.limit = 100;
        struct Unpaid {
            QVariant id;
            qint64 total;
            qint64 paid;
        };
        // Read the page first: the loop below writes the rows it reads.
        QList<Unpaid> purchases;
        Result result = db.selectFrom(u"purchases"_s, page);
        const int id = result.column(u"id");
        const int total = result.column(u"total");
        const int paidAmount = result.column(u"paid_amount");
        while (result.next()) {
            const Row& row = result.row();
            purchases.append({row.value(id), row.int64(total), row.int64(paidAmount)});
        }
        if (purchases.isEmpty()) {
            return;
        }
        for (const Unpaid& purchase : purchases) {
            if (excess <= 0) {
                return;
            }
            // The last purchase reached may be paid only in part. With an excess of 70 and unpaid
            // totals of 50 and 40, the first gets 50 and the second the remaining 20, which leaves
            // 20 of it unpaid.
            const qint64 part = std::min(purchase.total - purchase.paid, excess);
            db.update(u"purchases"_s, {{u"paid_amount"_s, purchase.paid + part}, {u"updated_at"_s, now}},
                u"id = ?"_s, {purchase.id});
            excess -= part;
        }
    }
}

} // namespace

const std::map<int, SchemaMigrations::Step>& SchemaMigrations::steps()
{
    // A new step must be entered here under the version it reaches; `upgrade` passes over a
    // version without an entry and reports nothing.
    static const std::map<int, Step> steps = {
        {3, &SchemaMigrations::migrateToV3},
        {4, &SchemaMigrations::migrateToV4},
        {5, &SchemaMigrations::migrateToV5},
        {6, &SchemaMigrations::migrateToV6},
        {7, &SchemaMigrations::migrateToV7},
    };
    return steps;
}

void SchemaMigrations::upgrade(Connection& db, int fromVersion, int toVersion)
{
    // From 1 to 4 this looks up 2, which has no step, and then runs 3 and 4. Nothing runs when
    // `fromVersion` is not below `toVersion`. The loop does not record the version reached; that
    // is left to the caller.
    for (int version = fromVersion + 1; version <= toVersion; ++version) {
        const auto step = steps().find(version);
        if (step != steps().end()) {
            step->second(db);
        }
    }
}

bool SchemaMigrations::hasColumn(Connection& db, const QString& table, const QString& column)
{
    return db.select(u"SELECT 1 FROM pragma_table_info(?) WHERE name = ?"_s, {table, column}).next();
}

void SchemaMigrations::addColumnIfMissing(
    Connection& db, const QString& table, const QString& column, const QString& declaration)
{
    // ALTER TABLE cannot take names as bound parameters, so they are joined into the SQL text and
    // checked first.
    if (!isPlainIdentifier(table) || !isPlainIdentifier(column)) {
        throw std::invalid_argument("not a plain SQL identifier in a migration");
    }
    if (!hasColumn(db, table, column)) {
        // SQLite refuses to add a NOT NULL column without a non-null default, so such a
        // `declaration` needs a DEFAULT, as the amounts and flags below have.
        db.execute(u"ALTER TABLE "_s + table + u" ADD COLUMN "_s + column + u' ' + declaration);
    }
}

void SchemaMigrations::migrateToV3(Connection& db)
{
    addColumnIfMissing(db, u"products"_s, u"expiry_date"_s, u"TEXT"_s);
    createIndexesIfMissing(db, {u"idx_products_expiry"_s});
    addSettingsIfMissing(db, {{u"expiry_warning_days"_s, u"30"_s}});

    // Only categories that still carry exactly the English word and were never edited are
    // renamed; a name the user already has in Arabic is left alone (it would clash anyway).
    for (const ExpenseCategoryName& name : defaultExpenseCategories()) {
        if (db.select(u"SELECT 1 FROM expense_categories WHERE name = ? LIMIT 1"_s, {name.arabic}).next()) {
            continue;
        }
        // Equal timestamps are the sign of a category that was never edited, and the rename leaves
        // both untouched. COLLATE BINARY makes the match case-sensitive whatever collation the
        // column has.
        db.execute(
            u"UPDATE expense_categories SET name = ? WHERE name = ? COLLATE BINARY AND created_at = updated_at"_s,
            {name.arabic, name.english});
    }
}

void SchemaMigrations::migrateToV4(Connection& db)
{
    const QString now = nowIso();
    bool arabic = false;
    {
        // Without a stored locale the note is in English. The braces end the `Result` here, so its
        // statement is released before the writes below.
        Result locale = db.select(u"SELECT value FROM app_settings WHERE key = ? LIMIT 1"_s, {u"locale"_s});
        arabic = locale.next() && locale.row().text(0) == u"ar"_s;
    }
    const QString note = arabic ? u"تصحيح رصيد سالب إلى صفر"_s : u"Negative balance corrected to zero"_s;

    QueryOptions negative;
    negative.columns = {u"id"_s, u"balance"_s};
    negative.where = u"balance < 0"_s;
    // Collected before anything is written, because the loop below sets `balance`, the very column
    // this query filters on.
    QList<std::pair<QVariant, qint64>> negatives;
    {
        Result result = db.selectFrom(u"suppliers"_s, negative);
        const int id = result.column(u"id");
        const int balance = result.column(u"balance");
        while (result.next()) {
            negatives.append({result.row().value(id), result.row().int64(balance)});
        }
    }
    for (const auto& [supplierId, balance] : negatives) {
        // A balance of -30 is recorded as an adjustment of 30 that leaves 0, so the supplier's
        // history explains the change. Once the balance is 0 the supplier no longer matches, and
        // running the step again adds no second adjustment.
        db.insert(u"supplier_transactions"_s,
            {
                {u"id"_s, newId()},
                {u"supplier_id"_s, supplierId},
                {u"type"_s, u"adjustment"_s},
                {u"amount"_s, -balance},
                {u"balance_after"_s, 0},
                {u"notes"_s, note},
                {u"created_at"_s, now},
            });
        db.update(u"suppliers"_s, {{u"balance"_s, 0}, {u"updated_at"_s, now}}, u"id = ?"_s, {supplierId});
    }

    // This part must follow the correction above, since it reads the balances again. With 500
    // unpaid and a balance of 300 the excess is 200, which is then marked as paid. Where the
    // balance covers all that is unpaid the excess is 0 or less, and `settleExcess` does nothing.
    QList<std::pair<QVariant, qint64>> excesses;
    {
        Result result = db.select(
            u"SELECT p.supplier_id AS supplier_id, s.balance AS balance, SUM(p.total - p.paid_amount) AS "
            u"unpaid "
            "FROM purchases p JOIN suppliers s ON s.id = p.supplier_id "
            "WHERE p.status = 'received' AND p.paid_amount < p.total GROUP BY p.supplier_id, s.balance"_s);
        const int supplier = result.column(u"supplier_id");
        const int balance = result.column(u"balance");
        const int unpaid = result.column(u"unpaid");
        while (result.next()) {
            const Row& row = result.row();
            excesses.append({row.value(supplier), row.int64(unpaid) - row.int64(balance)});
        }
    }
    for (const auto& [supplierId, excess] : excesses) {
        settleExcess(db, supplierId, excess, now);
    }
}

void SchemaMigrations::migrateToV5(Connection& db)
{
    addColumnIfMissing(db, u"products"_s, u"has_variants"_s, u"INTEGER NOT NULL DEFAULT 0"_s);
    createTablesIfMissing(db,
        {u"product_options"_s, u"product_variants"_s, u"addon_groups"_s, u"addons"_s,
            u"product_addon_groups"_s});

    // SQLite accepts a new REFERENCES column while foreign keys are enforced only if its default
    // is NULL, so this declaration must not get another one. Existing rows then belong to no
    // variant.
    const QString variantReference = u"TEXT REFERENCES product_variants (id)"_s;
    addColumnIfMissing(db, u"sale_items"_s, u"variant_id"_s, variantReference);
    addColumnIfMissing(db, u"sale_items"_s, u"variant_name"_s, u"TEXT"_s);
    addColumnIfMissing(db, u"sale_items"_s, u"addons_json"_s, u"TEXT"_s);
    addColumnIfMissing(db, u"sale_items"_s, u"addons_amount"_s, u"INTEGER NOT NULL DEFAULT 0"_s);
    addColumnIfMissing(db, u"return_items"_s, u"variant_id"_s, variantReference);
    addColumnIfMissing(db, u"purchase_items"_s, u"variant_id"_s, variantReference);
    addColumnIfMissing(db, u"purchase_items"_s, u"variant_name"_s, u"TEXT"_s);
    addColumnIfMissing(db, u"stock_movements"_s, u"variant_id"_s, variantReference);

    // A stock-count line is now per product and variant; the table is rebuilt because its old
    // uniqueness rule (one line per product) cannot be changed in place.
    if (!hasColumn(db, u"inventory_audit_items"_s, u"variant_id"_s)) {
        QString create = schemaTable(u"inventory_audit_items"_s).sql;
        // The new table is built under a temporary name beside the old one. The replacement needs
        // the schema text to begin exactly like this; with another spelling the name would stay
        // unchanged and the step would fail.
        create.replace(u"CREATE TABLE inventory_audit_items"_s, u"CREATE TABLE inventory_audit_items_v5"_s);
        db.execute(create);
        // Columns are named on both sides, so their order in the two tables does not matter.
        // `variant_id` is not copied, as the old table has none, and takes its default.
        db.execute(
            u"INSERT INTO inventory_audit_items_v5 (id, audit_id, product_id, product_name, barcode, "
            "expected_qty, counted_qty, difference, created_at, updated_at) "
            "SELECT id, audit_id, product_id, product_name, barcode, expected_qty, counted_qty, difference, "
            "created_at, updated_at FROM inventory_audit_items"_s);
        // The old table must go before its name can be reused. Its indexes are dropped with it,
        // which is why the audit indexes are created after the rename.
        db.execute(u"DROP TABLE inventory_audit_items"_s);
        db.execute(u"ALTER TABLE inventory_audit_items_v5 RENAME TO inventory_audit_items"_s);
    }
    createIndexesIfMissing(db, {u"idx_audit_items_audit"_s, u"idx_audit_items_sku"_s});
    createIndexesIfMissing(db,
        {u"idx_product_options_product"_s, u"idx_product_variants_product"_s,
            u"idx_product_variants_barcode"_s, u"idx_addon_groups_name"_s, u"idx_addons_group"_s,
            u"idx_product_addon_groups_group"_s, u"idx_stock_movements_variant"_s,
            u"idx_sale_items_variant"_s});

    // The view is replaced rather than created if missing, as an older definition of the same name
    // would otherwise stay. This comes last, when the tables and columns above are in place.
    db.execute(u"DROP VIEW IF EXISTS stock_items"_s);
    db.execute(schemaView().sql);
}

void SchemaMigrations::migrateToV6(Connection& db)
{
    createTablesIfMissing(db,
        {u"cafe_tables"_s, u"waiters"_s, u"orders"_s, u"order_items"_s, u"call_logs"_s, u"lan_sessions"_s});
    // Existing customers have NULL here until the loop below works out their keys.
    addColumnIfMissing(db, u"customers"_s, u"phone_key"_s, u"TEXT"_s);
    addColumnIfMissing(db, u"sales"_s, u"order_type"_s, u"TEXT"_s);
    createIndexesIfMissing(db,
        {u"idx_customers_phone_key"_s, u"idx_cafe_tables_name"_s, u"idx_cafe_tables_position"_s,
            u"idx_waiters_username"_s, u"idx_orders_no"_s, u"idx_orders_status"_s,
            u"idx_orders_active_table"_s, u"idx_orders_opened"_s, u"idx_orders_type"_s,
            u"idx_orders_customer"_s, u"idx_orders_waiter"_s, u"idx_orders_sale"_s, u"idx_orders_phone_key"_s,
            u"idx_order_items_order"_s, u"idx_order_items_product"_s, u"idx_call_logs_created"_s,
            u"idx_call_logs_phone_key"_s, u"idx_lan_sessions_token"_s, u"idx_lan_sessions_waiter"_s,
            u"idx_sales_order_type"_s});

    // Pages by id keep memory flat on large customer lists; updated_at stays, since the customer
    // did not change.
    constexpr int kPageSize = 500;
    QString after;
    for (;;) {
        QueryOptions page;
        page.columns = {u"id"_s, u"phone"_s};
        page.where = u"id > ? AND phone IS NOT NULL AND phone <> ''"_s;
        page.args = {after};
        page.orderBy = u"id ASC"_s;
        page.limit = kPageSize;
        QList<std::pair<QString, SqlArgs>> updates;
        {
            Result customers = db.selectFrom(u"customers"_s, page);
            const int id = customers.column(u"id");
            const int phone = customers.column(u"phone");
            while (customers.next()) {
                const Row& customer = customers.row();
                updates.append({u"UPDATE customers SET phone_key = ? WHERE id = ?"_s,
                    {phoneKeyOf(customer.text(phone)), customer.value(id)}});
                // The last id read becomes the lower bound of the next page. Writing `phone_key`
                // does not take a row out of the condition, so without this the same page would be
                // read forever.
                after = customer.text(id);
            }
        }
        if (!updates.isEmpty()) {
            db.batch(updates);
        }
        // A page that is not full is the last one: 1200 matching customers give pages of 500, 500
        // and 200. With exactly 1000, a third and empty page ends the loop.
        if (updates.size() < kPageSize) {
            break;
        }
    }

    addSettingsIfMissing(db,
        {{u"business_mode"_s, u"cafe"_s}, {u"lan_server_enabled"_s, u"1"_s},
            {u"lan_server_port"_s, u"8787"_s}, {u"print_bill_on_request"_s, u"0"_s},
            {u"default_order_type"_s, u"takeaway"_s}});
}

void SchemaMigrations::migrateToV7(Connection& db)
{
    // There is no default, so waiters already in the file get NULL. The index comes after the
    // column.
    addColumnIfMissing(db, u"waiters"_s, u"pin_hash"_s, u"TEXT"_s);
    createIndexesIfMissing(db, {u"idx_waiters_pin"_s});
}

} // namespace zavod
