/*
 * Rebuilds the database schemas of versions 1 to 6, without rows, so that migrations can be run
 * against them. The work goes upwards: the version-2 tables come first, then the changes of
 * versions 3, 5 and 6 are applied in turn up to the version asked for, and the version number is
 * written last. Objects that have not changed are taken by name from today's schema, while the
 * changed ones are spelled out in their old form. The lists of later indexes keep the version-2
 * base from receiving indexes too early, so an index added to today's schema on an old table must
 * be listed too.
 */
#include "legacy_files.h"

#include "data/connection.h"
#include "data/schema.h"
#include "database_probe.h"

#include <QSet>
#include <QStringList>

#include <stdexcept>

namespace zavod::test {

using namespace Qt::StringLiterals;

namespace {

// Tables that have not changed since version 2.
const QStringList kUnchangedTables = {
    u"users"_s,
    u"app_settings"_s,
    u"categories"_s,
    u"customer_transactions"_s,
    u"suppliers"_s,
    u"supplier_transactions"_s,
    u"shifts"_s,
    u"sale_payments"_s,
    u"held_orders"_s,
    u"returns"_s,
    u"purchases"_s,
    u"expense_categories"_s,
    u"expenses"_s,
    u"inventory_audits"_s,
    u"audit_logs"_s,
};

// The version-2 form of the tables that later versions changed.
const QStringList kVersion2Tables = {
    uR"(CREATE TABLE products (
    id TEXT PRIMARY KEY,
    barcode TEXT,
    name TEXT NOT NULL COLLATE NOCASE,
    description TEXT,
    category_id TEXT REFERENCES categories (id),
    cost_price INTEGER NOT NULL DEFAULT 0,
    sale_price INTEGER NOT NULL,
    stock_qty REAL NOT NULL DEFAULT 0,
    low_stock_threshold REAL NOT NULL DEFAULT 0,
    tax_rate REAL NOT NULL DEFAULT 0,
    unit TEXT NOT NULL DEFAULT 'pcs',
    image_path TEXT,
    is_active INTEGER NOT NULL DEFAULT 1,
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL
))"_s,
    uR"(CREATE TABLE customers (
    id TEXT PRIMARY KEY,
    name TEXT NOT NULL COLLATE NOCASE,
    phone TEXT,
    email TEXT,
    address TEXT,
    credit_balance INTEGER NOT NULL DEFAULT 0,
    credit_limit INTEGER NOT NULL DEFAULT 0,
    loyalty_points INTEGER NOT NULL DEFAULT 0,
    notes TEXT,
    is_active INTEGER NOT NULL DEFAULT 1,
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL
))"_s,
    uR"(CREATE TABLE sales (
    id TEXT PRIMARY KEY,
    invoice_no TEXT NOT NULL,
    customer_id TEXT REFERENCES customers (id),
    user_id TEXT NOT NULL REFERENCES users (id),
    shift_id TEXT REFERENCES shifts (id),
    status TEXT NOT NULL DEFAULT 'completed' CHECK (status IN ('completed','held','returned','partially_returned','cancelled')),
    subtotal INTEGER NOT NULL,
    discount_amount INTEGER NOT NULL DEFAULT 0,
    tax_amount INTEGER NOT NULL DEFAULT 0,
    total INTEGER NOT NULL,
    paid_amount INTEGER NOT NULL DEFAULT 0,
    change_amount INTEGER NOT NULL DEFAULT 0,
    notes TEXT,
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL
))"_s,
    uR"(CREATE TABLE sale_items (
    id TEXT PRIMARY KEY,
    sale_id TEXT NOT NULL REFERENCES sales (id) ON DELETE CASCADE,
    product_id TEXT NOT NULL REFERENCES products (id),
    product_name TEXT NOT NULL,
    barcode TEXT,
    qty REAL NOT NULL,
    unit_price INTEGER NOT NULL,
    cost_price INTEGER NOT NULL,
    discount_amount INTEGER NOT NULL DEFAULT 0,
    tax_rate REAL NOT NULL DEFAULT 0,
    tax_amount INTEGER NOT NULL DEFAULT 0,
    line_total INTEGER NOT NULL,
    returned_qty REAL NOT NULL DEFAULT 0,
    created_at TEXT NOT NULL
))"_s,
    uR"(CREATE TABLE return_items (
    id TEXT PRIMARY KEY,
    return_id TEXT NOT NULL REFERENCES returns (id) ON DELETE CASCADE,
    sale_item_id TEXT NOT NULL REFERENCES sale_items (id),
    product_id TEXT NOT NULL REFERENCES products (id),
    qty REAL NOT NULL,
    unit_price INTEGER NOT NULL,
    line_total INTEGER NOT NULL,
    restock INTEGER NOT NULL DEFAULT 1,
    created_at TEXT NOT NULL
))"_s,
    uR"(CREATE TABLE purchase_items (
    id TEXT PRIMARY KEY,
    purchase_id TEXT NOT NULL REFERENCES purchases (id) ON DELETE CASCADE,
    product_id TEXT NOT NULL REFERENCES products (id),
    qty REAL NOT NULL,
    unit_cost INTEGER NOT NULL,
    line_total INTEGER NOT NULL,
    created_at TEXT NOT NULL
))"_s,
    uR"(CREATE TABLE stock_movements (
    id TEXT PRIMARY KEY,
    product_id TEXT NOT NULL REFERENCES products (id),
    type TEXT NOT NULL CHECK (type IN ('in','out','transfer','adjustment','damage','sale','purchase','return')),
    qty REAL NOT NULL,
    stock_after REAL NOT NULL,
    reason TEXT,
    reference_type TEXT,
    reference_id TEXT,
    user_id TEXT REFERENCES users (id),
    created_at TEXT NOT NULL
))"_s,
    uR"(CREATE TABLE inventory_audit_items (
    id TEXT PRIMARY KEY,
    audit_id TEXT NOT NULL REFERENCES inventory_audits (id) ON DELETE CASCADE,
    product_id TEXT NOT NULL REFERENCES products (id),
    product_name TEXT NOT NULL,
    barcode TEXT,
    expected_qty REAL NOT NULL,
    counted_qty REAL,
    difference REAL,
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL
))"_s,
    // One line per product and count, before variants existed.
    u"CREATE UNIQUE INDEX idx_audit_items_product ON inventory_audit_items (audit_id, product_id)"_s,
    // The stock list before variants: products only.
    u"CREATE VIEW stock_items AS SELECT id AS product_id, name AS product_name, stock_qty FROM products"_s,
};

// The waiters table of a version-6 file that has no pin_hash column. addVersion6 uses it instead
// of today's table when pins is WaiterPins::absent.
const QString kVersion6WaitersWithoutPins = uR"(CREATE TABLE waiters (
    id TEXT PRIMARY KEY,
    username TEXT NOT NULL COLLATE NOCASE,
    full_name TEXT NOT NULL,
    phone TEXT,
    password_hash TEXT NOT NULL,
    permissions TEXT NOT NULL DEFAULT '',
    last_login_at TEXT,
    is_active INTEGER NOT NULL DEFAULT 1,
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL
))"_s;

// The table check in buildVersion2 cannot hold back an index whose table is as old as version 2,
// such as products; being listed here does.
const QStringList kVersion3Indexes = {u"idx_products_expiry"_s};
// idx_audit_items_audit is listed although it is older than version 5: dropping
// inventory_audit_items drops its indexes too, so addVersion5 has to create this one again.
const QStringList kVersion5Indexes = {
    u"idx_audit_items_audit"_s,
    u"idx_audit_items_sku"_s,
    u"idx_product_options_product"_s,
    u"idx_product_variants_product"_s,
    u"idx_product_variants_barcode"_s,
    u"idx_addon_groups_name"_s,
    u"idx_addons_group"_s,
    u"idx_product_addon_groups_group"_s,
    u"idx_stock_movements_variant"_s,
    u"idx_sale_items_variant"_s,
};
// Created at the end of addVersion6, once its tables and the new customers and sales columns are
// in place.
const QStringList kVersion6Indexes = {
    u"idx_customers_phone_key"_s,
    u"idx_cafe_tables_name"_s,
    u"idx_cafe_tables_position"_s,
    u"idx_waiters_username"_s,
    u"idx_orders_no"_s,
    u"idx_orders_status"_s,
    u"idx_orders_active_table"_s,
    u"idx_orders_opened"_s,
    u"idx_orders_type"_s,
    u"idx_orders_customer"_s,
    u"idx_orders_waiter"_s,
    u"idx_orders_sale"_s,
    u"idx_orders_phone_key"_s,
    u"idx_order_items_order"_s,
    u"idx_order_items_product"_s,
    u"idx_call_logs_created"_s,
    u"idx_call_logs_phone_key"_s,
    u"idx_lan_sessions_token"_s,
    u"idx_lan_sessions_waiter"_s,
    u"idx_sales_order_type"_s,
};
// Only held back, not created by any builder here: a version-6 file lacks this index with or
// without pins, and the step to version 7 has to add it.
const QStringList kVersion7Indexes = {u"idx_waiters_pin"_s};

// Runs today's SQL for each name, so the tables and columns that SQL mentions must already exist
// in the database.
void createIndexes(Connection& db, const QStringList& names)
{
    for (const QString& name : names) {
        db.execute(schemaIndex(name).sql);
    }
}

// Builds the base that all versions share. It needs an empty database, because the plain CREATE
// statements fail on a table that is already there.
void buildVersion2(Connection& db)
{
    for (const QString& table : kUnchangedTables) {
        db.execute(schemaTable(table).sql);
    }
    // The list order matters at its end: the unique index can only be created after
    // inventory_audit_items.
    for (const QString& statement : kVersion2Tables) {
        db.execute(statement);
    }
    // Every index of today whose table existed then, except those added by later versions (the
    // stock-count line index came back with the rebuilt table of version 5, so it is here too).
    const QStringList existing = objectNames(db, u"table"_s);
    // Collects the names that must not appear in the base, so that each of today's indexes needs
    // only one lookup.
    QSet<QString> later;
    for (const QStringList* added :
        {&kVersion3Indexes, &kVersion5Indexes, &kVersion6Indexes, &kVersion7Indexes}) {
        for (const QString& name : *added) {
            later.insert(name);
        }
    }
    // This one is in the version-5 list only because of the rebuild, so it is taken out of the set
    // again and the base receives it.
    later.remove(u"idx_audit_items_audit"_s);
    for (const SchemaObject& index : schemaIndexes()) {
        // Both tests are needed. The first drops indexes of tables that came later, such as
        // orders; the second drops later indexes on tables that already existed, such as
        // idx_products_expiry.
        if (existing.contains(index.table) && !later.contains(index.name)) {
            db.execute(index.sql);
        }
    }
}

void addVersion3(Connection& db)
{
    // ADD COLUMN puts the column at the end of the table, where a file that was really upgraded
    // has it too.
    db.execute(u"ALTER TABLE products ADD COLUMN expiry_date TEXT"_s);
    createIndexes(db, kVersion3Indexes);
}

// Expects the version-3 schema. Tables and columns come before the indexes, since an index cannot
// be created on a column that does not exist yet.
void addVersion5(Connection& db)
{
    // SQLite accepts an added NOT NULL column only with a default that is not null, hence DEFAULT
    // 0 here and for addons_amount.
    db.execute(u"ALTER TABLE products ADD COLUMN has_variants INTEGER NOT NULL DEFAULT 0"_s);
    for (const QString& table : {u"product_options"_s, u"product_variants"_s, u"addon_groups"_s, u"addons"_s,
             u"product_addon_groups"_s}) {
        db.execute(schemaTable(table).sql);
    }
    db.execute(u"ALTER TABLE sale_items ADD COLUMN variant_id TEXT REFERENCES product_variants (id)"_s);
    db.execute(u"ALTER TABLE sale_items ADD COLUMN variant_name TEXT"_s);
    db.execute(u"ALTER TABLE sale_items ADD COLUMN addons_json TEXT"_s);
    db.execute(u"ALTER TABLE sale_items ADD COLUMN addons_amount INTEGER NOT NULL DEFAULT 0"_s);
    db.execute(u"ALTER TABLE return_items ADD COLUMN variant_id TEXT REFERENCES product_variants (id)"_s);
    db.execute(u"ALTER TABLE purchase_items ADD COLUMN variant_id TEXT REFERENCES product_variants (id)"_s);
    db.execute(u"ALTER TABLE purchase_items ADD COLUMN variant_name TEXT"_s);
    db.execute(u"ALTER TABLE stock_movements ADD COLUMN variant_id TEXT REFERENCES product_variants (id)"_s);
    // The table is replaced rather than altered, which also removes idx_audit_items_product and
    // its limit of one line per product and count. No rows are copied because the file has none.
    db.execute(u"DROP TABLE inventory_audit_items"_s);
    db.execute(schemaTable(u"inventory_audit_items"_s).sql);
    createIndexes(db, kVersion5Indexes);
    // The view has to be dropped first, as the new one carries the same name.
    db.execute(u"DROP VIEW stock_items"_s);
    db.execute(schemaView().sql);
}

// Expects the version-5 schema. pins affects only the waiters table.
void addVersion6(Connection& db, WaiterPins pins)
{
    for (const QString& table :
        {u"cafe_tables"_s, u"waiters"_s, u"orders"_s, u"order_items"_s, u"call_logs"_s, u"lan_sessions"_s}) {
        // True for one table at most; the other five take today's definition whatever pins says.
        const bool oldWaiters = table == u"waiters"_s && pins == WaiterPins::absent;
        db.execute(oldWaiters ? kVersion6WaitersWithoutPins : schemaTable(table).sql);
    }
    db.execute(u"ALTER TABLE customers ADD COLUMN phone_key TEXT"_s);
    db.execute(u"ALTER TABLE sales ADD COLUMN order_type TEXT"_s);
    createIndexes(db, kVersion6Indexes);
}

} // namespace

// Each block builds on the one before, so version 6 runs them all. Version 4 has no block: it gets
// the version-3 tables and differs only in the recorded number. pins has no effect below version
// 6.
void buildLegacySchema(Connection& db, int version, WaiterPins pins)
{
    // Checked before anything is created, so a wrong version leaves the database untouched.
    // Version 7 is refused because it is the current schema.
    if (version < 1 || version > 6) {
        throw std::invalid_argument("no legacy schema for this version");
    }
    // Version 2 changed no table (no migration leads to it): a version-1 file has the same ones.
    buildVersion2(db);
    if (version >= 3) {
        addVersion3(db);
    }
    if (version >= 5) {
        addVersion5(db);
    }
    if (version >= 6) {
        addVersion6(db, pins);
    }
    // Written after the last change. For versions 1 and 2 this number is the only difference
    // between the files.
    setUserVersion(db, version);
}

// Opens its own connection to the path and leaves the rest, including the version check, to
// buildLegacySchema. The file is therefore opened before a wrong version is refused.
void buildLegacyFile(const QString& path, int version, WaiterPins pins)
{
    const auto db = openFile(path);
    buildLegacySchema(*db, version, pins);
}

} // namespace zavod::test
