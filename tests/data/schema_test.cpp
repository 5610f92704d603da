/*
 * Pins down the exact schema of a database file that the service creates from nothing. The
 * expected tables, indexes and view columns are written out as literals, and each test reads the
 * same facts back from SQLite's own catalogue and compares them, order included. The fixture lets
 * the service finish creating the file first and then opens a second connection to it, so the
 * tests see what was really stored on disk. Settings that belong to a connection and not to the
 * file have to be asked of the service's own connection instead. A change to the schema therefore
 * needs a matching change in these lists and in the counts further down.
 */
#include "data/database_service.h"
#include "database_probe.h"
#include "support/test_environment.h"

#include <QFileInfo>

#include <gtest/gtest.h>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

// One table as the file should describe it. The strings are compared whole with what the probe
// helpers build, so the order of the parts inside a string matters as much as the order of the
// strings: a NOT NULL written after a DEFAULT would fail even though it means the same in SQL.
struct ExpectedTable {
    // Also serves as the lookup key for the column and foreign key queries, and as the label in a
    // failure message.
    QString name;
    // PKn gives the place in the primary key: product_addon_groups has product_id as PK1 and
    // group_id as PK2, while a single-column key is just PK1. An id such as "id TEXT PK1" carries
    // no NOT NULL, because SQLite does not imply it for a text primary key. Defaults keep their
    // SQL spelling, quotes included, so a text default reads 'pcs' and a number reads 0. NOCASE
    // marks the columns whose comparisons ignore the case of ASCII letters.
    QStringList columns; // "name TYPE [NOT NULL] [DEFAULT x] [NOCASE] [PKn]", in table order
    // An empty list is a check too: it demands that the table has no foreign keys. That is the
    // case for audit_logs, whose user_id is a plain column. CASCADE is listed per key, so in
    // order_items the link to orders has it while the links to products and product_variants do
    // not.
    QStringList foreignKeys; // "column -> table.column [CASCADE]", in column order
};

// The tables of a version-7 file, in creation order.
const QList<ExpectedTable> kTables = {
    {u"users"_s,
        {u"id TEXT PK1"_s, u"username TEXT NOT NULL NOCASE"_s, u"password_hash TEXT NOT NULL"_s,
            u"pin_hash TEXT"_s, u"full_name TEXT NOT NULL"_s, u"role TEXT NOT NULL"_s, u"phone TEXT"_s,
            u"email TEXT"_s, u"last_login_at TEXT"_s, u"is_active INTEGER NOT NULL DEFAULT 1"_s,
            u"created_at TEXT NOT NULL"_s, u"updated_at TEXT NOT NULL"_s},
        {}},
    {u"app_settings"_s, {u"key TEXT PK1"_s, u"value TEXT NOT NULL"_s, u"updated_at TEXT NOT NULL"_s}, {}},
    {u"categories"_s,
        {u"id TEXT PK1"_s, u"name TEXT NOT NULL NOCASE"_s, u"parent_id TEXT"_s, u"description TEXT"_s,
            u"is_active INTEGER NOT NULL DEFAULT 1"_s, u"created_at TEXT NOT NULL"_s,
            u"updated_at TEXT NOT NULL"_s},
        {u"parent_id -> categories.id"_s}},
    {u"products"_s,
        {u"id TEXT PK1"_s, u"barcode TEXT"_s, u"name TEXT NOT NULL NOCASE"_s, u"description TEXT"_s,
            u"category_id TEXT"_s, u"cost_price INTEGER NOT NULL DEFAULT 0"_s,
            u"sale_price INTEGER NOT NULL"_s, u"stock_qty REAL NOT NULL DEFAULT 0"_s,
            u"low_stock_threshold REAL NOT NULL DEFAULT 0"_s, u"tax_rate REAL NOT NULL DEFAULT 0"_s,
            u"unit TEXT NOT NULL DEFAULT 'pcs'"_s, u"image_path TEXT"_s,
            u"is_active INTEGER NOT NULL DEFAULT 1"_s, u"created_at TEXT NOT NULL"_s,
            u"updated_at TEXT NOT NULL"_s, u"expiry_date TEXT"_s,
            u"has_variants INTEGER NOT NULL DEFAULT 0"_s},
        {u"category_id -> categories.id"_s}},
    {u"product_options"_s,
        {u"id TEXT PK1"_s, u"product_id TEXT NOT NULL"_s, u"name TEXT NOT NULL"_s,
            u"values_json TEXT NOT NULL"_s, u"position INTEGER NOT NULL DEFAULT 0"_s,
            u"created_at TEXT NOT NULL"_s, u"updated_at TEXT NOT NULL"_s},
        {u"product_id -> products.id CASCADE"_s}},
    {u"product_variants"_s,
        {u"id TEXT PK1"_s, u"product_id TEXT NOT NULL"_s, u"name TEXT NOT NULL"_s,
            u"option_values_json TEXT NOT NULL"_s, u"barcode TEXT"_s, u"sale_price INTEGER NOT NULL"_s,
            u"cost_price INTEGER NOT NULL DEFAULT 0"_s, u"stock_qty REAL NOT NULL DEFAULT 0"_s,
            u"is_active INTEGER NOT NULL DEFAULT 1"_s, u"position INTEGER NOT NULL DEFAULT 0"_s,
            u"created_at TEXT NOT NULL"_s, u"updated_at TEXT NOT NULL"_s},
        {u"product_id -> products.id CASCADE"_s}},
    {u"addon_groups"_s,
        {u"id TEXT PK1"_s, u"name TEXT NOT NULL NOCASE"_s, u"min_select INTEGER NOT NULL DEFAULT 0"_s,
            u"max_select INTEGER NOT NULL DEFAULT 0"_s, u"is_active INTEGER NOT NULL DEFAULT 1"_s,
            u"created_at TEXT NOT NULL"_s, u"updated_at TEXT NOT NULL"_s},
        {}},
    {u"addons"_s,
        {u"id TEXT PK1"_s, u"group_id TEXT NOT NULL"_s, u"name TEXT NOT NULL"_s,
            u"price INTEGER NOT NULL DEFAULT 0"_s, u"is_active INTEGER NOT NULL DEFAULT 1"_s,
            u"position INTEGER NOT NULL DEFAULT 0"_s, u"created_at TEXT NOT NULL"_s,
            u"updated_at TEXT NOT NULL"_s},
        {u"group_id -> addon_groups.id CASCADE"_s}},
    {u"product_addon_groups"_s,
        {u"product_id TEXT NOT NULL PK1"_s, u"group_id TEXT NOT NULL PK2"_s,
            u"position INTEGER NOT NULL DEFAULT 0"_s},
        {u"product_id -> products.id CASCADE"_s, u"group_id -> addon_groups.id CASCADE"_s}},
    {u"customers"_s,
        {u"id TEXT PK1"_s, u"name TEXT NOT NULL NOCASE"_s, u"phone TEXT"_s, u"email TEXT"_s,
            u"address TEXT"_s, u"credit_balance INTEGER NOT NULL DEFAULT 0"_s,
            u"credit_limit INTEGER NOT NULL DEFAULT 0"_s, u"loyalty_points INTEGER NOT NULL DEFAULT 0"_s,
            u"notes TEXT"_s, u"is_active INTEGER NOT NULL DEFAULT 1"_s, u"created_at TEXT NOT NULL"_s,
            u"updated_at TEXT NOT NULL"_s, u"phone_key TEXT"_s},
        {}},
    {u"customer_transactions"_s,
        {u"id TEXT PK1"_s, u"customer_id TEXT NOT NULL"_s, u"type TEXT NOT NULL"_s,
            u"amount INTEGER NOT NULL"_s, u"balance_after INTEGER NOT NULL"_s, u"reference_type TEXT"_s,
            u"reference_id TEXT"_s, u"notes TEXT"_s, u"user_id TEXT"_s, u"created_at TEXT NOT NULL"_s},
        {u"customer_id -> customers.id"_s, u"user_id -> users.id"_s}},
    {u"suppliers"_s,
        {u"id TEXT PK1"_s, u"name TEXT NOT NULL NOCASE"_s, u"phone TEXT"_s, u"email TEXT"_s,
            u"address TEXT"_s, u"balance INTEGER NOT NULL DEFAULT 0"_s, u"notes TEXT"_s,
            u"is_active INTEGER NOT NULL DEFAULT 1"_s, u"created_at TEXT NOT NULL"_s,
            u"updated_at TEXT NOT NULL"_s},
        {}},
    {u"supplier_transactions"_s,
        {u"id TEXT PK1"_s, u"supplier_id TEXT NOT NULL"_s, u"type TEXT NOT NULL"_s,
            u"amount INTEGER NOT NULL"_s, u"balance_after INTEGER NOT NULL"_s, u"reference_type TEXT"_s,
            u"reference_id TEXT"_s, u"notes TEXT"_s, u"user_id TEXT"_s, u"created_at TEXT NOT NULL"_s},
        {u"supplier_id -> suppliers.id"_s, u"user_id -> users.id"_s}},
    {u"shifts"_s,
        {u"id TEXT PK1"_s, u"user_id TEXT NOT NULL"_s, u"status TEXT NOT NULL DEFAULT 'open'"_s,
            u"opened_at TEXT NOT NULL"_s, u"closed_at TEXT"_s, u"opening_cash INTEGER NOT NULL DEFAULT 0"_s,
            u"expected_cash INTEGER"_s, u"closing_cash INTEGER"_s, u"cash_difference INTEGER"_s,
            u"closing_notes TEXT"_s, u"created_at TEXT NOT NULL"_s, u"updated_at TEXT NOT NULL"_s},
        {u"user_id -> users.id"_s}},
    {u"sales"_s,
        {u"id TEXT PK1"_s, u"invoice_no TEXT NOT NULL"_s, u"customer_id TEXT"_s, u"user_id TEXT NOT NULL"_s,
            u"shift_id TEXT"_s, u"status TEXT NOT NULL DEFAULT 'completed'"_s, u"subtotal INTEGER NOT NULL"_s,
            u"discount_amount INTEGER NOT NULL DEFAULT 0"_s, u"tax_amount INTEGER NOT NULL DEFAULT 0"_s,
            u"total INTEGER NOT NULL"_s, u"paid_amount INTEGER NOT NULL DEFAULT 0"_s,
            u"change_amount INTEGER NOT NULL DEFAULT 0"_s, u"notes TEXT"_s, u"created_at TEXT NOT NULL"_s,
            u"updated_at TEXT NOT NULL"_s, u"order_type TEXT"_s},
        {u"customer_id -> customers.id"_s, u"user_id -> users.id"_s, u"shift_id -> shifts.id"_s}},
    {u"sale_items"_s,
        {u"id TEXT PK1"_s, u"sale_id TEXT NOT NULL"_s, u"product_id TEXT NOT NULL"_s,
            u"product_name TEXT NOT NULL"_s, u"barcode TEXT"_s, u"qty REAL NOT NULL"_s,
            u"unit_price INTEGER NOT NULL"_s, u"cost_price INTEGER NOT NULL"_s,
            u"discount_amount INTEGER NOT NULL DEFAULT 0"_s, u"tax_rate REAL NOT NULL DEFAULT 0"_s,
            u"tax_amount INTEGER NOT NULL DEFAULT 0"_s, u"line_total INTEGER NOT NULL"_s,
            u"returned_qty REAL NOT NULL DEFAULT 0"_s, u"created_at TEXT NOT NULL"_s, u"variant_id TEXT"_s,
            u"variant_name TEXT"_s, u"addons_json TEXT"_s, u"addons_amount INTEGER NOT NULL DEFAULT 0"_s},
        {u"sale_id -> sales.id CASCADE"_s, u"product_id -> products.id"_s,
            u"variant_id -> product_variants.id"_s}},
    {u"sale_payments"_s,
        {u"id TEXT PK1"_s, u"sale_id TEXT NOT NULL"_s, u"method TEXT NOT NULL"_s,
            u"amount INTEGER NOT NULL"_s, u"reference TEXT"_s, u"created_at TEXT NOT NULL"_s},
        {u"sale_id -> sales.id CASCADE"_s}},
    {u"held_orders"_s,
        {u"id TEXT PK1"_s, u"label TEXT NOT NULL"_s, u"customer_id TEXT"_s, u"user_id TEXT NOT NULL"_s,
            u"cart_json TEXT NOT NULL"_s, u"created_at TEXT NOT NULL"_s},
        {u"customer_id -> customers.id"_s, u"user_id -> users.id"_s}},
    {u"returns"_s,
        {u"id TEXT PK1"_s, u"return_no TEXT NOT NULL"_s, u"sale_id TEXT NOT NULL"_s, u"customer_id TEXT"_s,
            u"user_id TEXT NOT NULL"_s, u"shift_id TEXT"_s, u"refund_method TEXT NOT NULL"_s,
            u"subtotal INTEGER NOT NULL"_s, u"tax_amount INTEGER NOT NULL DEFAULT 0"_s,
            u"total INTEGER NOT NULL"_s, u"reason TEXT"_s, u"created_at TEXT NOT NULL"_s},
        {u"sale_id -> sales.id"_s, u"customer_id -> customers.id"_s, u"user_id -> users.id"_s,
            u"shift_id -> shifts.id"_s}},
    {u"return_items"_s,
        {u"id TEXT PK1"_s, u"return_id TEXT NOT NULL"_s, u"sale_item_id TEXT NOT NULL"_s,
            u"product_id TEXT NOT NULL"_s, u"qty REAL NOT NULL"_s, u"unit_price INTEGER NOT NULL"_s,
            u"line_total INTEGER NOT NULL"_s, u"restock INTEGER NOT NULL DEFAULT 1"_s,
            u"created_at TEXT NOT NULL"_s, u"variant_id TEXT"_s},
        {u"return_id -> returns.id CASCADE"_s, u"sale_item_id -> sale_items.id"_s,
            u"product_id -> products.id"_s, u"variant_id -> product_variants.id"_s}},
    {u"purchases"_s,
        {u"id TEXT PK1"_s, u"purchase_no TEXT NOT NULL"_s, u"supplier_id TEXT"_s, u"user_id TEXT NOT NULL"_s,
            u"status TEXT NOT NULL DEFAULT 'received'"_s, u"invoice_ref TEXT"_s,
            u"subtotal INTEGER NOT NULL"_s, u"discount_amount INTEGER NOT NULL DEFAULT 0"_s,
            u"tax_amount INTEGER NOT NULL DEFAULT 0"_s, u"total INTEGER NOT NULL"_s,
            u"paid_amount INTEGER NOT NULL DEFAULT 0"_s, u"payment_method TEXT"_s, u"notes TEXT"_s,
            u"received_at TEXT NOT NULL"_s, u"created_at TEXT NOT NULL"_s, u"updated_at TEXT NOT NULL"_s},
        {u"supplier_id -> suppliers.id"_s, u"user_id -> users.id"_s}},
    {u"purchase_items"_s,
        {u"id TEXT PK1"_s, u"purchase_id TEXT NOT NULL"_s, u"product_id TEXT NOT NULL"_s,
            u"qty REAL NOT NULL"_s, u"unit_cost INTEGER NOT NULL"_s, u"line_total INTEGER NOT NULL"_s,
            u"created_at TEXT NOT NULL"_s, u"variant_id TEXT"_s, u"variant_name TEXT"_s},
        {u"purchase_id -> purchases.id CASCADE"_s, u"product_id -> products.id"_s,
            u"variant_id -> product_variants.id"_s}},
    {u"expense_categories"_s,
        {u"id TEXT PK1"_s, u"name TEXT NOT NULL NOCASE"_s, u"is_active INTEGER NOT NULL DEFAULT 1"_s,
            u"created_at TEXT NOT NULL"_s, u"updated_at TEXT NOT NULL"_s},
        {}},
    {u"expenses"_s,
        {u"id TEXT PK1"_s, u"expense_category_id TEXT NOT NULL"_s, u"amount INTEGER NOT NULL"_s,
            u"description TEXT NOT NULL"_s, u"payment_method TEXT NOT NULL DEFAULT 'cash'"_s,
            u"user_id TEXT NOT NULL"_s, u"shift_id TEXT"_s, u"expense_date TEXT NOT NULL"_s,
            u"receipt_ref TEXT"_s, u"is_active INTEGER NOT NULL DEFAULT 1"_s, u"created_at TEXT NOT NULL"_s,
            u"updated_at TEXT NOT NULL"_s},
        {u"expense_category_id -> expense_categories.id"_s, u"user_id -> users.id"_s,
            u"shift_id -> shifts.id"_s}},
    {u"stock_movements"_s,
        {u"id TEXT PK1"_s, u"product_id TEXT NOT NULL"_s, u"type TEXT NOT NULL"_s, u"qty REAL NOT NULL"_s,
            u"stock_after REAL NOT NULL"_s, u"reason TEXT"_s, u"reference_type TEXT"_s,
            u"reference_id TEXT"_s, u"user_id TEXT"_s, u"created_at TEXT NOT NULL"_s, u"variant_id TEXT"_s},
        {u"product_id -> products.id"_s, u"user_id -> users.id"_s, u"variant_id -> product_variants.id"_s}},
    {u"inventory_audits"_s,
        {u"id TEXT PK1"_s, u"status TEXT NOT NULL DEFAULT 'in_progress'"_s, u"user_id TEXT NOT NULL"_s,
            u"notes TEXT"_s, u"applied INTEGER NOT NULL DEFAULT 0"_s, u"started_at TEXT NOT NULL"_s,
            u"completed_at TEXT"_s, u"created_at TEXT NOT NULL"_s, u"updated_at TEXT NOT NULL"_s},
        {u"user_id -> users.id"_s}},
    {u"inventory_audit_items"_s,
        {u"id TEXT PK1"_s, u"audit_id TEXT NOT NULL"_s, u"product_id TEXT NOT NULL"_s,
            u"product_name TEXT NOT NULL"_s, u"barcode TEXT"_s, u"expected_qty REAL NOT NULL"_s,
            u"counted_qty REAL"_s, u"difference REAL"_s, u"created_at TEXT NOT NULL"_s,
            u"updated_at TEXT NOT NULL"_s, u"variant_id TEXT"_s, u"variant_name TEXT"_s},
        {u"audit_id -> inventory_audits.id CASCADE"_s, u"product_id -> products.id"_s,
            u"variant_id -> product_variants.id"_s}},
    {u"audit_logs"_s,
        {u"id TEXT PK1"_s, u"user_id TEXT"_s, u"username TEXT NOT NULL"_s, u"action TEXT NOT NULL"_s,
            u"entity TEXT"_s, u"entity_id TEXT"_s, u"details TEXT"_s, u"created_at TEXT NOT NULL"_s},
        {}},
    {u"cafe_tables"_s,
        {u"id TEXT PK1"_s, u"name TEXT NOT NULL NOCASE"_s, u"area TEXT"_s,
            u"seats INTEGER NOT NULL DEFAULT 4"_s, u"position INTEGER NOT NULL DEFAULT 0"_s,
            u"is_active INTEGER NOT NULL DEFAULT 1"_s, u"created_at TEXT NOT NULL"_s,
            u"updated_at TEXT NOT NULL"_s},
        {}},
    {u"waiters"_s,
        {u"id TEXT PK1"_s, u"username TEXT NOT NULL NOCASE"_s, u"full_name TEXT NOT NULL"_s, u"phone TEXT"_s,
            u"password_hash TEXT NOT NULL"_s, u"permissions TEXT NOT NULL DEFAULT ''"_s,
            u"last_login_at TEXT"_s, u"is_active INTEGER NOT NULL DEFAULT 1"_s, u"created_at TEXT NOT NULL"_s,
            u"updated_at TEXT NOT NULL"_s, u"pin_hash TEXT"_s},
        {}},
    {u"orders"_s,
        {u"id TEXT PK1"_s, u"order_no TEXT NOT NULL"_s, u"order_type TEXT NOT NULL"_s,
            u"status TEXT NOT NULL DEFAULT 'open'"_s, u"table_id TEXT"_s, u"waiter_id TEXT"_s,
            u"customer_id TEXT"_s, u"customer_name TEXT"_s, u"customer_phone TEXT"_s, u"phone_key TEXT"_s,
            u"delivery_address TEXT"_s, u"notes TEXT"_s, u"guests INTEGER NOT NULL DEFAULT 0"_s,
            u"subtotal INTEGER NOT NULL DEFAULT 0"_s, u"discount_amount INTEGER NOT NULL DEFAULT 0"_s,
            u"total INTEGER NOT NULL DEFAULT 0"_s, u"sale_id TEXT"_s, u"source TEXT NOT NULL DEFAULT 'pos'"_s,
            u"created_by_type TEXT NOT NULL DEFAULT 'user'"_s, u"created_by_id TEXT"_s,
            u"created_by_name TEXT"_s, u"revision INTEGER NOT NULL DEFAULT 0"_s, u"opened_at TEXT NOT NULL"_s,
            u"bill_requested_at TEXT"_s, u"billed_at TEXT"_s, u"closed_at TEXT"_s, u"cancel_reason TEXT"_s,
            u"created_at TEXT NOT NULL"_s, u"updated_at TEXT NOT NULL"_s},
        {u"table_id -> cafe_tables.id"_s, u"waiter_id -> waiters.id"_s, u"customer_id -> customers.id"_s,
            u"sale_id -> sales.id"_s}},
    {u"order_items"_s,
        {u"id TEXT PK1"_s, u"order_id TEXT NOT NULL"_s, u"product_id TEXT NOT NULL"_s, u"variant_id TEXT"_s,
            u"product_name TEXT NOT NULL"_s, u"variant_name TEXT"_s, u"barcode TEXT"_s,
            u"unit TEXT NOT NULL DEFAULT 'pcs'"_s, u"qty REAL NOT NULL"_s, u"unit_price INTEGER NOT NULL"_s,
            u"cost_price INTEGER NOT NULL DEFAULT 0"_s, u"addons_json TEXT"_s,
            u"addons_amount INTEGER NOT NULL DEFAULT 0"_s, u"discount_amount INTEGER NOT NULL DEFAULT 0"_s,
            u"line_total INTEGER NOT NULL"_s, u"notes TEXT"_s,
            u"added_by_type TEXT NOT NULL DEFAULT 'user'"_s, u"added_by_id TEXT"_s, u"added_by_name TEXT"_s,
            u"position INTEGER NOT NULL DEFAULT 0"_s, u"created_at TEXT NOT NULL"_s,
            u"updated_at TEXT NOT NULL"_s},
        {u"order_id -> orders.id CASCADE"_s, u"product_id -> products.id"_s,
            u"variant_id -> product_variants.id"_s}},
    {u"call_logs"_s,
        {u"id TEXT PK1"_s, u"phone TEXT NOT NULL"_s, u"phone_key TEXT"_s, u"customer_id TEXT"_s,
            u"device_name TEXT"_s, u"status TEXT NOT NULL DEFAULT 'ringing'"_s, u"order_id TEXT"_s,
            u"created_at TEXT NOT NULL"_s, u"updated_at TEXT NOT NULL"_s},
        {u"customer_id -> customers.id"_s, u"order_id -> orders.id"_s}},
    {u"lan_sessions"_s,
        {u"id TEXT PK1"_s, u"token_hash TEXT NOT NULL"_s, u"kind TEXT NOT NULL"_s, u"waiter_id TEXT"_s,
            u"device_id TEXT"_s, u"device_name TEXT"_s, u"last_seen_at TEXT"_s, u"revoked_at TEXT"_s,
            u"created_at TEXT NOT NULL"_s},
        {u"waiter_id -> waiters.id"_s}},
};

// The named indexes of a version-7 file, in creation order.
const QStringList kIndexes = {
    u"CREATE UNIQUE INDEX idx_users_username ON users (username)"_s,
    u"CREATE INDEX idx_users_role ON users (role)"_s,
    u"CREATE UNIQUE INDEX idx_categories_name ON categories (name)"_s,
    u"CREATE INDEX idx_categories_parent ON categories (parent_id)"_s,
    u"CREATE UNIQUE INDEX idx_products_barcode ON products (barcode) WHERE barcode IS NOT NULL"_s,
    u"CREATE INDEX idx_products_name ON products (name)"_s,
    u"CREATE INDEX idx_products_category ON products (category_id)"_s,
    u"CREATE INDEX idx_products_active_name ON products (is_active, name)"_s,
    u"CREATE INDEX idx_products_low_stock ON products (is_active, stock_qty, low_stock_threshold)"_s,
    u"CREATE INDEX idx_products_expiry ON products (expiry_date)"_s,
    u"CREATE INDEX idx_product_options_product ON product_options (product_id, position)"_s,
    u"CREATE INDEX idx_product_variants_product ON product_variants (product_id, position)"_s,
    u"CREATE UNIQUE INDEX idx_product_variants_barcode ON product_variants (barcode) WHERE barcode IS NOT NULL"_s,
    u"CREATE UNIQUE INDEX idx_addon_groups_name ON addon_groups (name)"_s,
    u"CREATE INDEX idx_addons_group ON addons (group_id, position)"_s,
    u"CREATE INDEX idx_product_addon_groups_group ON product_addon_groups (group_id)"_s,
    u"CREATE INDEX idx_customers_name ON customers (name)"_s,
    u"CREATE INDEX idx_customers_phone ON customers (phone)"_s,
    u"CREATE INDEX idx_customers_phone_key ON customers (phone_key)"_s,
    u"CREATE INDEX idx_customer_tx_customer ON customer_transactions (customer_id, created_at)"_s,
    u"CREATE INDEX idx_suppliers_name ON suppliers (name)"_s,
    u"CREATE INDEX idx_suppliers_phone ON suppliers (phone)"_s,
    u"CREATE INDEX idx_supplier_tx_supplier ON supplier_transactions (supplier_id, created_at)"_s,
    u"CREATE INDEX idx_shifts_user ON shifts (user_id, status)"_s,
    u"CREATE INDEX idx_shifts_opened ON shifts (opened_at)"_s,
    u"CREATE UNIQUE INDEX idx_sales_invoice ON sales (invoice_no)"_s,
    u"CREATE INDEX idx_sales_created ON sales (created_at)"_s,
    u"CREATE INDEX idx_sales_customer ON sales (customer_id, created_at)"_s,
    u"CREATE INDEX idx_sales_user ON sales (user_id, created_at)"_s,
    u"CREATE INDEX idx_sales_shift ON sales (shift_id)"_s,
    u"CREATE INDEX idx_sales_status_created ON sales (status, created_at)"_s,
    u"CREATE INDEX idx_sales_order_type ON sales (order_type, created_at)"_s,
    u"CREATE INDEX idx_sale_items_sale ON sale_items (sale_id)"_s,
    u"CREATE INDEX idx_sale_items_product ON sale_items (product_id, created_at)"_s,
    u"CREATE INDEX idx_sale_items_variant ON sale_items (variant_id)"_s,
    u"CREATE INDEX idx_sale_payments_sale ON sale_payments (sale_id)"_s,
    u"CREATE INDEX idx_sale_payments_method ON sale_payments (method, created_at)"_s,
    u"CREATE INDEX idx_held_orders_created ON held_orders (created_at)"_s,
    u"CREATE UNIQUE INDEX idx_returns_no ON returns (return_no)"_s,
    u"CREATE INDEX idx_returns_sale ON returns (sale_id)"_s,
    u"CREATE INDEX idx_returns_created ON returns (created_at)"_s,
    u"CREATE INDEX idx_returns_shift ON returns (shift_id)"_s,
    u"CREATE INDEX idx_return_items_return ON return_items (return_id)"_s,
    u"CREATE INDEX idx_return_items_product ON return_items (product_id)"_s,
    u"CREATE UNIQUE INDEX idx_purchases_no ON purchases (purchase_no)"_s,
    u"CREATE INDEX idx_purchases_supplier ON purchases (supplier_id, created_at)"_s,
    u"CREATE INDEX idx_purchases_created ON purchases (created_at)"_s,
    u"CREATE INDEX idx_purchase_items_purchase ON purchase_items (purchase_id)"_s,
    u"CREATE INDEX idx_purchase_items_product ON purchase_items (product_id)"_s,
    u"CREATE UNIQUE INDEX idx_expense_categories_name ON expense_categories (name)"_s,
    u"CREATE INDEX idx_expenses_date ON expenses (expense_date)"_s,
    u"CREATE INDEX idx_expenses_category ON expenses (expense_category_id, expense_date)"_s,
    u"CREATE INDEX idx_expenses_shift ON expenses (shift_id)"_s,
    u"CREATE INDEX idx_stock_movements_product ON stock_movements (product_id, created_at)"_s,
    u"CREATE INDEX idx_stock_movements_type ON stock_movements (type, created_at)"_s,
    u"CREATE INDEX idx_stock_movements_ref ON stock_movements (reference_id)"_s,
    u"CREATE INDEX idx_stock_movements_variant ON stock_movements (variant_id, created_at)"_s,
    u"CREATE INDEX idx_inventory_audits_status ON inventory_audits (status, started_at)"_s,
    u"CREATE INDEX idx_audit_items_audit ON inventory_audit_items (audit_id)"_s,
    u"CREATE UNIQUE INDEX idx_audit_items_sku ON inventory_audit_items (audit_id, product_id, IFNULL(variant_id, ''))"_s,
    u"CREATE INDEX idx_audit_logs_created ON audit_logs (created_at)"_s,
    u"CREATE INDEX idx_audit_logs_entity ON audit_logs (entity, entity_id)"_s,
    u"CREATE INDEX idx_audit_logs_user ON audit_logs (user_id, created_at)"_s,
    u"CREATE INDEX idx_audit_logs_action ON audit_logs (action, created_at)"_s,
    u"CREATE UNIQUE INDEX idx_cafe_tables_name ON cafe_tables (name)"_s,
    u"CREATE INDEX idx_cafe_tables_position ON cafe_tables (is_active, position)"_s,
    u"CREATE UNIQUE INDEX idx_waiters_username ON waiters (username)"_s,
    u"CREATE UNIQUE INDEX idx_waiters_pin ON waiters (pin_hash) WHERE pin_hash IS NOT NULL"_s,
    u"CREATE UNIQUE INDEX idx_orders_no ON orders (order_no)"_s,
    u"CREATE INDEX idx_orders_status ON orders (status, opened_at)"_s,
    u"CREATE UNIQUE INDEX idx_orders_active_table ON orders (table_id) WHERE table_id IS NOT NULL AND status IN ('open','bill_requested','billed')"_s,
    u"CREATE INDEX idx_orders_opened ON orders (opened_at)"_s,
    u"CREATE INDEX idx_orders_type ON orders (order_type, opened_at)"_s,
    u"CREATE INDEX idx_orders_customer ON orders (customer_id, opened_at)"_s,
    u"CREATE INDEX idx_orders_waiter ON orders (waiter_id, opened_at)"_s,
    u"CREATE INDEX idx_orders_sale ON orders (sale_id)"_s,
    u"CREATE INDEX idx_orders_phone_key ON orders (phone_key, opened_at)"_s,
    u"CREATE INDEX idx_order_items_order ON order_items (order_id, position)"_s,
    u"CREATE INDEX idx_order_items_product ON order_items (product_id)"_s,
    u"CREATE INDEX idx_call_logs_created ON call_logs (created_at)"_s,
    u"CREATE INDEX idx_call_logs_phone_key ON call_logs (phone_key, created_at)"_s,
    u"CREATE UNIQUE INDEX idx_lan_sessions_token ON lan_sessions (token_hash)"_s,
    u"CREATE INDEX idx_lan_sessions_waiter ON lan_sessions (waiter_id)"_s,
};

// Columns of the stock_items view from first to last, product_id being number 0 and expiry_date
// number 12. The comparison is on the whole list, so moving a column, renaming it or adding one at
// the end fails the test just as removing one does. Types are left out, since the test reads back
// names alone.
const QStringList kViewColumns = {
    u"product_id"_s,
    u"variant_id"_s,
    u"product_name"_s,
    u"variant_name"_s,
    u"barcode"_s,
    u"category_id"_s,
    u"cost_price"_s,
    u"sale_price"_s,
    u"stock_qty"_s,
    u"low_stock_threshold"_s,
    u"unit"_s,
    u"is_active"_s,
    u"expiry_date"_s,
};

// Fixture for a file that the service has just created. It keeps a second connection beside the
// service's own, through which the tests read the catalogue. Both are open at the same time, so
// the tests using db() keep to reading.
class NewDatabaseFile : public test::TempHomeTest {
protected:
    // Asks the base fixture for no starting database, so that opening it through the service has
    // to create the schema. With a file already in place the tests would be describing that file
    // and not a newly created one.
    NewDatabaseFile()
        : TempHomeTest(StartingDatabase::none)
    {
    }

    // The three steps depend on each other: the base prepares the environment, the service creates
    // the file in it, and the second connection then opens the finished file. gtest calls this
    // before each test, so the tests do not rely on one another's order.
    void SetUp() override
    {
        test::TempHomeTest::SetUp();
        // Waits for the service's asynchronous opening to finish. Without the wait, the connection
        // opened below could find no file yet, or one whose tables are still being created. The
        // returned value is not needed here; the call is made for its effect on the disk.
        test::await(DatabaseService::instance().database());
        // The path is spelled out here instead of being taken from the service, so a service that
        // put its file elsewhere would not go unnoticed. The first test compares the two paths
        // directly.
        m_db = test::openFile(appDataPath() + u"/pos.db"_s);
    }

    // Valid only once SetUp has run to the end, since it dereferences the pointer without a check.
    // The reference stays owned by the fixture and must not be kept beyond the test.
    Connection& db() { return *m_db; }

private:
    // Empty until SetUp fills it, because the file does not exist when the fixture is constructed.
    // The connection is closed when the fixture is destroyed, which gtest does after TearDown, so
    // it is still open while TearDown runs.
    std::unique_ptr<Connection> m_db;
};

// Covers the settings that are not part of any table definition. Two of them, the schema version
// and the journal mode, are stored in the file and can be read from any connection. Foreign key
// enforcement is not stored, which is why it is checked by another route.
TEST_F(NewDatabaseFile, IsVersionSevenWithWriteAheadJournalAndForeignKeysOnItsConnection)
{
    EXPECT_EQ(DatabaseService::instance().databasePath(), appDataPath() + u"/pos.db"_s);
    EXPECT_TRUE(QFileInfo::exists(appDataPath() + u"/pos.db"_s));
    // The version is kept in the header of the file. The table and index lists in this file
    // describe version 7, so this number and those lists have to move together.
    EXPECT_EQ(test::userVersion(db()), 7);
    // Write-ahead mode stays with the file once it has been set, so the second connection reports
    // it as well. SQLite answers with the lower-case name of the mode, hence the plain comparison
    // with "wal".
    EXPECT_EQ(test::scalar(db(), u"PRAGMA journal_mode"_s).toString(), u"wal"_s);
    const auto foreignKeys = test::await(DatabaseService::instance().run([](Connection& c) {
        return c.rawQuery(u"PRAGMA foreign_keys"_s).value(0).value(u"foreign_keys"_s).toInt();
    }));
    EXPECT_EQ(foreignKeys, 1);
}

// Goes from the expected list to the file for columns and keys, and then compares the complete
// list of names. The loop alone would miss a table that is in the file but not in the list; the
// last comparison catches it.
TEST_F(NewDatabaseFile, HasExactlyTheTablesWithTheirColumnsInOrder)
{
    // Filled from kTables inside the loop, so the names exist in one place only and keep the order
    // of that list.
    QStringList expectedNames;
    for (const ExpectedTable& table : kTables) {
        expectedNames.append(table.name);
        // The table name is added to the message because the compared lists do not contain it.
        // These are EXPECT checks, so one wrong table does not hide the results for the tables
        // after it.
        EXPECT_EQ(test::columnsOf(db(), table.name), table.columns) << table.name.toStdString();
        EXPECT_EQ(test::foreignKeysOf(db(), table.name), table.foreignKeys) << table.name.toStdString();
    }
    // Guards the expected list itself. If an entry were dropped from both kTables and the schema,
    // the other comparisons would still agree, and this count would be what fails.
    EXPECT_EQ(expectedNames.size(), 34);
    // List equality includes order, so the tables must also have been created in the order of
    // kTables. That order puts a table after those it refers to, for example sales after
    // customers, users and shifts.
    EXPECT_EQ(test::objectNames(db(), u"table"_s), expectedNames);
}

// Splits the indexes into two groups. Those made by CREATE INDEX are compared by their full SQL
// text, while those SQLite makes by itself for primary keys have no text and can only be counted.
TEST_F(NewDatabaseFile, HasExactlyTheNamedIndexesAndOnePrimaryKeyIndexPerTable)
{
    QStringList actual;
    // SQLite leaves the sql column NULL for the indexes it creates itself, so the filter keeps
    // just the named ones. Sorting by rowid gives the order in which they were added to the
    // catalogue of this new file, which is the order kIndexes follows.
    for (const ValueRow& row :
        db().rawQuery(u"SELECT sql FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL "
                      "ORDER BY rowid"_s)) {
        // SQLite keeps the statement largely as it was written, so spacing inside the brackets or
        // the WHERE part counts in the comparison. Reformatting a CREATE INDEX statement in the
        // schema can fail this test although the index works the same.
        actual.append(row.value(u"sql"_s).toString());
    }
    EXPECT_EQ(kIndexes.size(), 83);
    // Comparing the text covers what a name alone would not: uniqueness, the order of the columns,
    // the condition of a partial index such as the one on active table orders, and the IFNULL
    // expression in idx_audit_items_sku.
    EXPECT_EQ(actual, kIndexes);
    // 83 named indexes plus one automatic index for each of the 34 tables makes 117. Counting all
    // of them together shows that no index falls outside the two groups.
    EXPECT_EQ(
        test::scalar(db(), u"SELECT COUNT(*) FROM sqlite_master WHERE type = 'index'"_s).toInt(), 83 + 34);
    // The keys here are text or span two columns, so SQLite backs each with an automatic index; a
    // sole INTEGER PRIMARY KEY would get none. A UNIQUE constraint written inside a table would
    // normally add another, so the count of 34 also shows that uniqueness beyond the primary keys
    // comes from the named indexes.
    EXPECT_EQ(test::scalar(db(), u"SELECT COUNT(*) FROM sqlite_master WHERE name LIKE 'sqlite_autoindex_%'"_s)
                  .toInt(),
        34);
}

// Looks at the shape of the view, not at its rows: the new file is not given any products here,
// and the query behind the view is not run for data.
TEST_F(NewDatabaseFile, HasTheStockItemsViewWithItsColumns)
{
    // The list has a single entry, so this fails both when the view is absent and when a second
    // view exists.
    EXPECT_EQ(test::objectNames(db(), u"view"_s), QStringList{u"stock_items"_s});
    QStringList columns;
    for (const ValueRow& row :
        db().rawQuery(u"SELECT name FROM pragma_table_info('stock_items') ORDER BY cid"_s)) {
        columns.append(row.value(u"name"_s).toString());
    }
    // Code that reads the view by column name would break on a rename, and this comparison reports
    // it with both full lists side by side.
    EXPECT_EQ(columns, kViewColumns);
}

} // namespace
} // namespace zavod
