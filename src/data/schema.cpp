/*
 * Holds the SQL of a SQLite shop database as data and runs it to set up a new one. Tables and the
 * view are written out in full, while index statements are put together from a compact list of
 * definitions. The lists are built on first use and then kept for the life of the program, so
 * lookups by name can hand out references into them. createSchema runs the statements as they
 * stand, tables before indexes and the view last; ifNotExists rewrites a table or index statement
 * so that it can be run where the object may already be there.
 */
#include "data/schema.h"

#include "data/connection.h"

#include <stdexcept>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

// One row of kIndexes, which schemaIndexes turns into a statement. The members point to UTF-16
// literals that last as long as the program, so the list can be constexpr and owns nothing. The
// braces in kIndexes follow the order of the members. As name, table, columns and where share one
// type, the compiler would not notice two of them swapped; the mistake would show only when the
// SQL is run.
struct IndexDefinition {
    // Makes the database itself refuse a second row with the same key. SQLite takes NULLs in a
    // unique index as different from each other, so a nullable column in the key lets repeated
    // rows through when it is NULL. That is why idx_audit_items_sku wraps variant_id in IFNULL.
    bool unique;
    // The key for schemaIndex. SQLite keeps tables, indexes and views of a database in one set of
    // names, so it must differ from those of the tables and the view too.
    const char16_t* name;
    const char16_t* table;
    // SQL text that goes between the parentheses unchanged, so it may hold several columns or an
    // expression. The order counts: "is_active, name" helps a search by is_active, or by is_active
    // sorted by name, while a search by name alone has idx_products_name.
    const char16_t* columns;
    // Condition of a partial index, without the word WHERE; left out, the index covers the whole
    // table. With unique it limits the rule to the matching rows. In idx_orders_active_table a
    // table with a 'billed' order refuses a second 'open' one, and takes it once the first is
    // 'closed' or 'cancelled'; orders without a table are not limited. A new order status that
    // should also keep a table occupied has to be added to this condition as well as to the CHECK
    // of orders.
    const char16_t* where = nullptr;
};

// Unique indexes on the NOCASE name columns are therefore unique without regard to ASCII case.
// Barcodes and PIN hashes are unique only where present; a stock-count line without a variant
// counts as variant '' so that one product is counted once per count.
constexpr IndexDefinition kIndexes[] = {
    {true, u"idx_users_username", u"users", u"username"},
    {false, u"idx_users_role", u"users", u"role"},
    {true, u"idx_categories_name", u"categories", u"name"},
    {false, u"idx_categories_parent", u"categories", u"parent_id"},
    {true, u"idx_products_barcode", u"products", u"barcode", u"barcode IS NOT NULL"},
    {false, u"idx_products_name", u"products", u"name"},
    {false, u"idx_products_category", u"products", u"category_id"},
    {false, u"idx_products_active_name", u"products", u"is_active, name"},
    {false, u"idx_products_low_stock", u"products", u"is_active, stock_qty, low_stock_threshold"},
    {false, u"idx_products_expiry", u"products", u"expiry_date"},
    {false, u"idx_product_options_product", u"product_options", u"product_id, position"},
    {false, u"idx_product_variants_product", u"product_variants", u"product_id, position"},
    {true, u"idx_product_variants_barcode", u"product_variants", u"barcode", u"barcode IS NOT NULL"},
    {true, u"idx_addon_groups_name", u"addon_groups", u"name"},
    {false, u"idx_addons_group", u"addons", u"group_id, position"},
    {false, u"idx_product_addon_groups_group", u"product_addon_groups", u"group_id"},
    {false, u"idx_customers_name", u"customers", u"name"},
    {false, u"idx_customers_phone", u"customers", u"phone"},
    {false, u"idx_customers_phone_key", u"customers", u"phone_key"},
    {false, u"idx_customer_tx_customer", u"customer_transactions", u"customer_id, created_at"},
    {false, u"idx_suppliers_name", u"suppliers", u"name"},
    {false, u"idx_suppliers_phone", u"suppliers", u"phone"},
    {false, u"idx_supplier_tx_supplier", u"supplier_transactions", u"supplier_id, created_at"},
    {false, u"idx_shifts_user", u"shifts", u"user_id, status"},
    {false, u"idx_shifts_opened", u"shifts", u"opened_at"},
    {true, u"idx_sales_invoice", u"sales", u"invoice_no"},
    {false, u"idx_sales_created", u"sales", u"created_at"},
    {false, u"idx_sales_customer", u"sales", u"customer_id, created_at"},
    {false, u"idx_sales_user", u"sales", u"user_id, created_at"},
    {false, u"idx_sales_shift", u"sales", u"shift_id"},
    {false, u"idx_sales_status_created", u"sales", u"status, created_at"},
    {false, u"idx_sales_order_type", u"sales", u"order_type, created_at"},
    {false, u"idx_sale_items_sale", u"sale_items", u"sale_id"},
    {false, u"idx_sale_items_product", u"sale_items", u"product_id, created_at"},
    {false, u"idx_sale_items_variant", u"sale_items", u"variant_id"},
    {false, u"idx_sale_payments_sale", u"sale_payments", u"sale_id"},
    {false, u"idx_sale_payments_method", u"sale_payments", u"method, created_at"},
    {false, u"idx_held_orders_created", u"held_orders", u"created_at"},
    {true, u"idx_returns_no", u"returns", u"return_no"},
    {false, u"idx_returns_sale", u"returns", u"sale_id"},
    {false, u"idx_returns_created", u"returns", u"created_at"},
    {false, u"idx_returns_shift", u"returns", u"shift_id"},
    {false, u"idx_return_items_return", u"return_items", u"return_id"},
    {false, u"idx_return_items_product", u"return_items", u"product_id"},
    {true, u"idx_purchases_no", u"purchases", u"purchase_no"},
    {false, u"idx_purchases_supplier", u"purchases", u"supplier_id, created_at"},
    {false, u"idx_purchases_created", u"purchases", u"created_at"},
    {false, u"idx_purchase_items_purchase", u"purchase_items", u"purchase_id"},
    {false, u"idx_purchase_items_product", u"purchase_items", u"product_id"},
    {true, u"idx_expense_categories_name", u"expense_categories", u"name"},
    {false, u"idx_expenses_date", u"expenses", u"expense_date"},
    {false, u"idx_expenses_category", u"expenses", u"expense_category_id, expense_date"},
    {false, u"idx_expenses_shift", u"expenses", u"shift_id"},
    {false, u"idx_stock_movements_product", u"stock_movements", u"product_id, created_at"},
    {false, u"idx_stock_movements_type", u"stock_movements", u"type, created_at"},
    {false, u"idx_stock_movements_ref", u"stock_movements", u"reference_id"},
    {false, u"idx_stock_movements_variant", u"stock_movements", u"variant_id, created_at"},
    {false, u"idx_inventory_audits_status", u"inventory_audits", u"status, started_at"},
    {false, u"idx_audit_items_audit", u"inventory_audit_items", u"audit_id"},
    {true, u"idx_audit_items_sku", u"inventory_audit_items", u"audit_id, product_id, IFNULL(variant_id, '')"},
    {false, u"idx_audit_logs_created", u"audit_logs", u"created_at"},
    {false, u"idx_audit_logs_entity", u"audit_logs", u"entity, entity_id"},
    {false, u"idx_audit_logs_user", u"audit_logs", u"user_id, created_at"},
    {false, u"idx_audit_logs_action", u"audit_logs", u"action, created_at"},
    {true, u"idx_cafe_tables_name", u"cafe_tables", u"name"},
    {false, u"idx_cafe_tables_position", u"cafe_tables", u"is_active, position"},
    {true, u"idx_waiters_username", u"waiters", u"username"},
    {true, u"idx_waiters_pin", u"waiters", u"pin_hash", u"pin_hash IS NOT NULL"},
    {true, u"idx_orders_no", u"orders", u"order_no"},
    {false, u"idx_orders_status", u"orders", u"status, opened_at"},
    {true, u"idx_orders_active_table", u"orders", u"table_id",
        u"table_id IS NOT NULL AND status IN ('open','bill_requested','billed')"},
    {false, u"idx_orders_opened", u"orders", u"opened_at"},
    {false, u"idx_orders_type", u"orders", u"order_type, opened_at"},
    {false, u"idx_orders_customer", u"orders", u"customer_id, opened_at"},
    {false, u"idx_orders_waiter", u"orders", u"waiter_id, opened_at"},
    {false, u"idx_orders_sale", u"orders", u"sale_id"},
    {false, u"idx_orders_phone_key", u"orders", u"phone_key, opened_at"},
    {false, u"idx_order_items_order", u"order_items", u"order_id, position"},
    {false, u"idx_order_items_product", u"order_items", u"product_id"},
    {false, u"idx_call_logs_created", u"call_logs", u"created_at"},
    {false, u"idx_call_logs_phone_key", u"call_logs", u"phone_key, created_at"},
    {true, u"idx_lan_sessions_token", u"lan_sessions", u"token_hash"},
    {false, u"idx_lan_sessions_waiter", u"lan_sessions", u"waiter_id"},
};

// Walks the list from the front and returns the first exact match, with case counting, so "Users"
// does not find users. The result refers to an element of the list passed in, so that list must
// outlive it. The callers here pass the static lists; a temporary list would leave the reference
// dangling.
const SchemaObject& findByName(const QList<SchemaObject>& objects, const QString& name)
{
    for (const SchemaObject& object : objects) {
        if (object.name == name) {
            return object;
        }
    }
    // A name that is not in the list ends here instead of giving an empty object, whose blank SQL
    // could otherwise be passed on unnoticed.
    throw std::out_of_range("no schema object named " + name.toStdString());
}

} // namespace

// The tables stand in an order where each comes after the ones it refers to, with categories also
// referring to itself. Keep this when adding one, so that filling tables in list order finds the
// parent rows in place. SQLite applies REFERENCES only on a connection with foreign_keys switched
// on. Then ON DELETE CASCADE takes detail rows along with their parent, such as sale_items with
// sales, while a reference without it blocks the delete: a product with a sale_items row cannot be
// removed. audit_logs has no references, so its entries do not hold back the deletion of a user.
const QList<SchemaObject>& schemaTables()
{
    // Each raw literal ends at )sql", so of the two parentheses before it the first closes the
    // CREATE TABLE. The CHECK lists are the full set of texts a column accepts, and code that
    // writes a new one needs it added here. A CHECK lets NULL pass, so purchases may leave
    // payment_method empty although the list does not name NULL. Times are TEXT and compare
    // character by character, so sorting by created_at follows time only while all rows use one
    // form. Line tables such as sale_items carry their own product_name and prices, so editing a
    // product leaves old lines as they were.
    static const QList<SchemaObject> tables = {
        {u"users"_s, u"users"_s, uR"sql(CREATE TABLE users (
    id TEXT PRIMARY KEY,
    username TEXT NOT NULL COLLATE NOCASE,
    password_hash TEXT NOT NULL,
    pin_hash TEXT,
    full_name TEXT NOT NULL,
    role TEXT NOT NULL CHECK (role IN ('owner','admin','manager','cashier')),
    phone TEXT,
    email TEXT,
    last_login_at TEXT,
    is_active INTEGER NOT NULL DEFAULT 1,
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL
))sql"_s},
        {u"app_settings"_s, u"app_settings"_s, uR"sql(CREATE TABLE app_settings (
    key TEXT PRIMARY KEY,
    value TEXT NOT NULL,
    updated_at TEXT NOT NULL
))sql"_s},
        {u"categories"_s, u"categories"_s, uR"sql(CREATE TABLE categories (
    id TEXT PRIMARY KEY,
    name TEXT NOT NULL COLLATE NOCASE,
    parent_id TEXT REFERENCES categories (id),
    description TEXT,
    is_active INTEGER NOT NULL DEFAULT 1,
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL
))sql"_s},
        {u"products"_s, u"products"_s, uR"sql(CREATE TABLE products (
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
    updated_at TEXT NOT NULL,
    expiry_date TEXT,
    has_variants INTEGER NOT NULL DEFAULT 0
))sql"_s},
        {u"product_options"_s, u"product_options"_s, uR"sql(CREATE TABLE product_options (
    id TEXT PRIMARY KEY,
    product_id TEXT NOT NULL REFERENCES products (id) ON DELETE CASCADE,
    name TEXT NOT NULL,
    values_json TEXT NOT NULL,
    position INTEGER NOT NULL DEFAULT 0,
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL
))sql"_s},
        {u"product_variants"_s, u"product_variants"_s, uR"sql(CREATE TABLE product_variants (
    id TEXT PRIMARY KEY,
    product_id TEXT NOT NULL REFERENCES products (id) ON DELETE CASCADE,
    name TEXT NOT NULL,
    option_values_json TEXT NOT NULL,
    barcode TEXT,
    sale_price INTEGER NOT NULL,
    cost_price INTEGER NOT NULL DEFAULT 0,
    stock_qty REAL NOT NULL DEFAULT 0,
    is_active INTEGER NOT NULL DEFAULT 1,
    position INTEGER NOT NULL DEFAULT 0,
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL
))sql"_s},
        {u"addon_groups"_s, u"addon_groups"_s, uR"sql(CREATE TABLE addon_groups (
    id TEXT PRIMARY KEY,
    name TEXT NOT NULL COLLATE NOCASE,
    min_select INTEGER NOT NULL DEFAULT 0,
    max_select INTEGER NOT NULL DEFAULT 0,
    is_active INTEGER NOT NULL DEFAULT 1,
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL
))sql"_s},
        {u"addons"_s, u"addons"_s, uR"sql(CREATE TABLE addons (
    id TEXT PRIMARY KEY,
    group_id TEXT NOT NULL REFERENCES addon_groups (id) ON DELETE CASCADE,
    name TEXT NOT NULL,
    price INTEGER NOT NULL DEFAULT 0,
    is_active INTEGER NOT NULL DEFAULT 1,
    position INTEGER NOT NULL DEFAULT 0,
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL
))sql"_s},
        {u"product_addon_groups"_s, u"product_addon_groups"_s, uR"sql(CREATE TABLE product_addon_groups (
    product_id TEXT NOT NULL REFERENCES products (id) ON DELETE CASCADE,
    group_id TEXT NOT NULL REFERENCES addon_groups (id) ON DELETE CASCADE,
    position INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY (product_id, group_id)
))sql"_s},
        {u"customers"_s, u"customers"_s, uR"sql(CREATE TABLE customers (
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
    updated_at TEXT NOT NULL,
    phone_key TEXT
))sql"_s},
        {u"customer_transactions"_s, u"customer_transactions"_s, uR"sql(CREATE TABLE customer_transactions (
    id TEXT PRIMARY KEY,
    customer_id TEXT NOT NULL REFERENCES customers (id),
    type TEXT NOT NULL CHECK (type IN ('credit_sale','payment','adjustment','return_credit')),
    amount INTEGER NOT NULL,
    balance_after INTEGER NOT NULL,
    reference_type TEXT,
    reference_id TEXT,
    notes TEXT,
    user_id TEXT REFERENCES users (id),
    created_at TEXT NOT NULL
))sql"_s},
        {u"suppliers"_s, u"suppliers"_s, uR"sql(CREATE TABLE suppliers (
    id TEXT PRIMARY KEY,
    name TEXT NOT NULL COLLATE NOCASE,
    phone TEXT,
    email TEXT,
    address TEXT,
    balance INTEGER NOT NULL DEFAULT 0,
    notes TEXT,
    is_active INTEGER NOT NULL DEFAULT 1,
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL
))sql"_s},
        {u"supplier_transactions"_s, u"supplier_transactions"_s, uR"sql(CREATE TABLE supplier_transactions (
    id TEXT PRIMARY KEY,
    supplier_id TEXT NOT NULL REFERENCES suppliers (id),
    type TEXT NOT NULL CHECK (type IN ('purchase_credit','payment','adjustment')),
    amount INTEGER NOT NULL,
    balance_after INTEGER NOT NULL,
    reference_type TEXT,
    reference_id TEXT,
    notes TEXT,
    user_id TEXT REFERENCES users (id),
    created_at TEXT NOT NULL
))sql"_s},
        {u"shifts"_s, u"shifts"_s, uR"sql(CREATE TABLE shifts (
    id TEXT PRIMARY KEY,
    user_id TEXT NOT NULL REFERENCES users (id),
    status TEXT NOT NULL DEFAULT 'open' CHECK (status IN ('open','closed')),
    opened_at TEXT NOT NULL,
    closed_at TEXT,
    opening_cash INTEGER NOT NULL DEFAULT 0,
    expected_cash INTEGER,
    closing_cash INTEGER,
    cash_difference INTEGER,
    closing_notes TEXT,
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL
))sql"_s},
        {u"sales"_s, u"sales"_s, uR"sql(CREATE TABLE sales (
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
    updated_at TEXT NOT NULL,
    order_type TEXT
))sql"_s},
        {u"sale_items"_s, u"sale_items"_s, uR"sql(CREATE TABLE sale_items (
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
    created_at TEXT NOT NULL,
    variant_id TEXT REFERENCES product_variants (id),
    variant_name TEXT,
    addons_json TEXT,
    addons_amount INTEGER NOT NULL DEFAULT 0
))sql"_s},
        {u"sale_payments"_s, u"sale_payments"_s, uR"sql(CREATE TABLE sale_payments (
    id TEXT PRIMARY KEY,
    sale_id TEXT NOT NULL REFERENCES sales (id) ON DELETE CASCADE,
    method TEXT NOT NULL CHECK (method IN ('cash','card','credit','other')),
    amount INTEGER NOT NULL,
    reference TEXT,
    created_at TEXT NOT NULL
))sql"_s},
        {u"held_orders"_s, u"held_orders"_s, uR"sql(CREATE TABLE held_orders (
    id TEXT PRIMARY KEY,
    label TEXT NOT NULL,
    customer_id TEXT REFERENCES customers (id),
    user_id TEXT NOT NULL REFERENCES users (id),
    cart_json TEXT NOT NULL,
    created_at TEXT NOT NULL
))sql"_s},
        {u"returns"_s, u"returns"_s, uR"sql(CREATE TABLE returns (
    id TEXT PRIMARY KEY,
    return_no TEXT NOT NULL,
    sale_id TEXT NOT NULL REFERENCES sales (id),
    customer_id TEXT REFERENCES customers (id),
    user_id TEXT NOT NULL REFERENCES users (id),
    shift_id TEXT REFERENCES shifts (id),
    refund_method TEXT NOT NULL CHECK (refund_method IN ('cash','card','credit','other')),
    subtotal INTEGER NOT NULL,
    tax_amount INTEGER NOT NULL DEFAULT 0,
    total INTEGER NOT NULL,
    reason TEXT,
    created_at TEXT NOT NULL
))sql"_s},
        {u"return_items"_s, u"return_items"_s, uR"sql(CREATE TABLE return_items (
    id TEXT PRIMARY KEY,
    return_id TEXT NOT NULL REFERENCES returns (id) ON DELETE CASCADE,
    sale_item_id TEXT NOT NULL REFERENCES sale_items (id),
    product_id TEXT NOT NULL REFERENCES products (id),
    qty REAL NOT NULL,
    unit_price INTEGER NOT NULL,
    line_total INTEGER NOT NULL,
    restock INTEGER NOT NULL DEFAULT 1,
    created_at TEXT NOT NULL,
    variant_id TEXT REFERENCES product_variants (id)
))sql"_s},
        {u"purchases"_s, u"purchases"_s, uR"sql(CREATE TABLE purchases (
    id TEXT PRIMARY KEY,
    purchase_no TEXT NOT NULL,
    supplier_id TEXT REFERENCES suppliers (id),
    user_id TEXT NOT NULL REFERENCES users (id),
    status TEXT NOT NULL DEFAULT 'received' CHECK (status IN ('received','cancelled')),
    invoice_ref TEXT,
    subtotal INTEGER NOT NULL,
    discount_amount INTEGER NOT NULL DEFAULT 0,
    tax_amount INTEGER NOT NULL DEFAULT 0,
    total INTEGER NOT NULL,
    paid_amount INTEGER NOT NULL DEFAULT 0,
    payment_method TEXT CHECK (payment_method IN ('cash','card','credit','other')),
    notes TEXT,
    received_at TEXT NOT NULL,
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL
))sql"_s},
        {u"purchase_items"_s, u"purchase_items"_s, uR"sql(CREATE TABLE purchase_items (
    id TEXT PRIMARY KEY,
    purchase_id TEXT NOT NULL REFERENCES purchases (id) ON DELETE CASCADE,
    product_id TEXT NOT NULL REFERENCES products (id),
    qty REAL NOT NULL,
    unit_cost INTEGER NOT NULL,
    line_total INTEGER NOT NULL,
    created_at TEXT NOT NULL,
    variant_id TEXT REFERENCES product_variants (id),
    variant_name TEXT
))sql"_s},
        {u"expense_categories"_s, u"expense_categories"_s, uR"sql(CREATE TABLE expense_categories (
    id TEXT PRIMARY KEY,
    name TEXT NOT NULL COLLATE NOCASE,
    is_active INTEGER NOT NULL DEFAULT 1,
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL
))sql"_s},
        {u"expenses"_s, u"expenses"_s, uR"sql(CREATE TABLE expenses (
    id TEXT PRIMARY KEY,
    expense_category_id TEXT NOT NULL REFERENCES expense_categories (id),
    amount INTEGER NOT NULL,
    description TEXT NOT NULL,
    payment_method TEXT NOT NULL DEFAULT 'cash' CHECK (payment_method IN ('cash','card','credit','other')),
    user_id TEXT NOT NULL REFERENCES users (id),
    shift_id TEXT REFERENCES shifts (id),
    expense_date TEXT NOT NULL,
    receipt_ref TEXT,
    is_active INTEGER NOT NULL DEFAULT 1,
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL
))sql"_s},
        {u"stock_movements"_s, u"stock_movements"_s, uR"sql(CREATE TABLE stock_movements (
    id TEXT PRIMARY KEY,
    product_id TEXT NOT NULL REFERENCES products (id),
    type TEXT NOT NULL CHECK (type IN ('in','out','transfer','adjustment','damage','sale','purchase','return')),
    qty REAL NOT NULL,
    stock_after REAL NOT NULL,
    reason TEXT,
    reference_type TEXT,
    reference_id TEXT,
    user_id TEXT REFERENCES users (id),
    created_at TEXT NOT NULL,
    variant_id TEXT REFERENCES product_variants (id)
))sql"_s},
        {u"inventory_audits"_s, u"inventory_audits"_s, uR"sql(CREATE TABLE inventory_audits (
    id TEXT PRIMARY KEY,
    status TEXT NOT NULL DEFAULT 'in_progress' CHECK (status IN ('in_progress','completed','cancelled')),
    user_id TEXT NOT NULL REFERENCES users (id),
    notes TEXT,
    applied INTEGER NOT NULL DEFAULT 0,
    started_at TEXT NOT NULL,
    completed_at TEXT,
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL
))sql"_s},
        {u"inventory_audit_items"_s, u"inventory_audit_items"_s, uR"sql(CREATE TABLE inventory_audit_items (
    id TEXT PRIMARY KEY,
    audit_id TEXT NOT NULL REFERENCES inventory_audits (id) ON DELETE CASCADE,
    product_id TEXT NOT NULL REFERENCES products (id),
    product_name TEXT NOT NULL,
    barcode TEXT,
    expected_qty REAL NOT NULL,
    counted_qty REAL,
    difference REAL,
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL,
    variant_id TEXT REFERENCES product_variants (id),
    variant_name TEXT
))sql"_s},
        {u"audit_logs"_s, u"audit_logs"_s, uR"sql(CREATE TABLE audit_logs (
    id TEXT PRIMARY KEY,
    user_id TEXT,
    username TEXT NOT NULL,
    action TEXT NOT NULL,
    entity TEXT,
    entity_id TEXT,
    details TEXT,
    created_at TEXT NOT NULL
))sql"_s},
        {u"cafe_tables"_s, u"cafe_tables"_s, uR"sql(CREATE TABLE cafe_tables (
    id TEXT PRIMARY KEY,
    name TEXT NOT NULL COLLATE NOCASE,
    area TEXT,
    seats INTEGER NOT NULL DEFAULT 4,
    position INTEGER NOT NULL DEFAULT 0,
    is_active INTEGER NOT NULL DEFAULT 1,
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL
))sql"_s},
        {u"waiters"_s, u"waiters"_s, uR"sql(CREATE TABLE waiters (
    id TEXT PRIMARY KEY,
    username TEXT NOT NULL COLLATE NOCASE,
    full_name TEXT NOT NULL,
    phone TEXT,
    password_hash TEXT NOT NULL,
    permissions TEXT NOT NULL DEFAULT '',
    last_login_at TEXT,
    is_active INTEGER NOT NULL DEFAULT 1,
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL,
    pin_hash TEXT
))sql"_s},
        {u"orders"_s, u"orders"_s, uR"sql(CREATE TABLE orders (
    id TEXT PRIMARY KEY,
    order_no TEXT NOT NULL,
    order_type TEXT NOT NULL CHECK (order_type IN ('dine_in','takeaway','delivery')),
    status TEXT NOT NULL DEFAULT 'open' CHECK (status IN ('open','bill_requested','billed','closed','cancelled')),
    table_id TEXT REFERENCES cafe_tables (id),
    waiter_id TEXT REFERENCES waiters (id),
    customer_id TEXT REFERENCES customers (id),
    customer_name TEXT,
    customer_phone TEXT,
    phone_key TEXT,
    delivery_address TEXT,
    notes TEXT,
    guests INTEGER NOT NULL DEFAULT 0,
    subtotal INTEGER NOT NULL DEFAULT 0,
    discount_amount INTEGER NOT NULL DEFAULT 0,
    total INTEGER NOT NULL DEFAULT 0,
    sale_id TEXT REFERENCES sales (id),
    source TEXT NOT NULL DEFAULT 'pos' CHECK (source IN ('pos','waiter_app','phone')),
    created_by_type TEXT NOT NULL DEFAULT 'user' CHECK (created_by_type IN ('user','waiter')),
    created_by_id TEXT,
    created_by_name TEXT,
    revision INTEGER NOT NULL DEFAULT 0,
    opened_at TEXT NOT NULL,
    bill_requested_at TEXT,
    billed_at TEXT,
    closed_at TEXT,
    cancel_reason TEXT,
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL
))sql"_s},
        {u"order_items"_s, u"order_items"_s, uR"sql(CREATE TABLE order_items (
    id TEXT PRIMARY KEY,
    order_id TEXT NOT NULL REFERENCES orders (id) ON DELETE CASCADE,
    product_id TEXT NOT NULL REFERENCES products (id),
    variant_id TEXT REFERENCES product_variants (id),
    product_name TEXT NOT NULL,
    variant_name TEXT,
    barcode TEXT,
    unit TEXT NOT NULL DEFAULT 'pcs',
    qty REAL NOT NULL,
    unit_price INTEGER NOT NULL,
    cost_price INTEGER NOT NULL DEFAULT 0,
    addons_json TEXT,
    addons_amount INTEGER NOT NULL DEFAULT 0,
    discount_amount INTEGER NOT NULL DEFAULT 0,
    line_total INTEGER NOT NULL,
    notes TEXT,
    added_by_type TEXT NOT NULL DEFAULT 'user' CHECK (added_by_type IN ('user','waiter')),
    added_by_id TEXT,
    added_by_name TEXT,
    position INTEGER NOT NULL DEFAULT 0,
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL
))sql"_s},
        {u"call_logs"_s, u"call_logs"_s, uR"sql(CREATE TABLE call_logs (
    id TEXT PRIMARY KEY,
    phone TEXT NOT NULL,
    phone_key TEXT,
    customer_id TEXT REFERENCES customers (id),
    device_name TEXT,
    status TEXT NOT NULL DEFAULT 'ringing' CHECK (status IN ('ringing','handled','dismissed')),
    order_id TEXT REFERENCES orders (id),
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL
))sql"_s},
        {u"lan_sessions"_s, u"lan_sessions"_s, uR"sql(CREATE TABLE lan_sessions (
    id TEXT PRIMARY KEY,
    token_hash TEXT NOT NULL,
    kind TEXT NOT NULL CHECK (kind IN ('waiter','caller')),
    waiter_id TEXT REFERENCES waiters (id),
    device_id TEXT,
    device_name TEXT,
    last_seen_at TEXT,
    revoked_at TEXT,
    created_at TEXT NOT NULL
))sql"_s},
    };
    // The list is built once, on the first call, and C++ makes other threads wait until that is
    // done. It is const afterwards, so references to its elements stay valid until the program
    // ends.
    return tables;
}

// Builds the statements from kIndexes in its order, on the first call only. An index added to
// kIndexes is therefore picked up by createSchema and schemaIndex without further changes,
// provided that its table is one of schemaTables.
const QList<SchemaObject>& schemaIndexes()
{
    // The lambda is called on the spot, which lets the list be filled in a loop and still be
    // const, and puts the whole loop under the one-time initialization of the static.
    static const QList<SchemaObject> indexes = [] {
        QList<SchemaObject> out;
        for (const IndexDefinition& index : kIndexes) {
            const QString name = QString::fromUtf16(index.name);
            const QString table = QString::fromUtf16(index.table);
            // The choice of prefix needs its parentheses, since + binds tighter than ?: and would
            // otherwise join the rest of the text to the second prefix only. The names go in
            // without quotes, so they must be plain SQL identifiers. {false, idx_sales_shift,
            // sales, shift_id} becomes CREATE INDEX idx_sales_shift ON sales (shift_id).
            QString sql = (index.unique ? u"CREATE UNIQUE INDEX "_s : u"CREATE INDEX "_s) + name + u" ON "_s
                + table + u" ("_s + QString::fromUtf16(index.columns) + u")"_s;
            // Tests the pointer, not the text: a row without a condition has nullptr here, which
            // must not be read as a string. For idx_products_barcode this adds WHERE barcode IS
            // NOT NULL after the column list.
            if (index.where != nullptr) {
                sql += u" WHERE "_s + QString::fromUtf16(index.where);
            }
            // For an index the second value is the table it belongs to, whereas the entries of
            // schemaTables repeat their own name there.
            out.append({name, table, sql});
        }
        return out;
    }();
    return indexes;
}

// One row for each thing that has its own stock, in two halves that cannot overlap, as
// has_variants is 0 in one and 1 in the other; UNION ALL can thus skip the search for duplicates.
// Column names come from the first SELECT and the second is matched by position, so a new column
// must go into both at the same place. Variants bring their own barcode, prices and stock but
// share the product's threshold: with threshold 5 and variants holding 3 and 9, only the first row
// is below it. The join gives no row for a product marked has_variants that has none.
const SchemaObject& schemaView()
{
    // A product with variants is listed only through its variants, a dropped variant still is
    // (inactive), and a variant whose product no longer has variants is not.
    static const SchemaObject view{u"stock_items"_s, u"stock_items"_s, uR"sql(CREATE VIEW stock_items AS
SELECT p.id AS product_id, NULL AS variant_id, p.name AS product_name, NULL AS variant_name,
       p.barcode AS barcode, p.category_id AS category_id, p.cost_price AS cost_price,
       p.sale_price AS sale_price, p.stock_qty AS stock_qty, p.low_stock_threshold AS low_stock_threshold,
       p.unit AS unit, p.is_active AS is_active, p.expiry_date AS expiry_date
FROM products p
WHERE p.has_variants = 0
UNION ALL
SELECT v.product_id, v.id, p.name, v.name,
       v.barcode, p.category_id, v.cost_price,
       v.sale_price, v.stock_qty, p.low_stock_threshold,
       p.unit, CASE WHEN p.is_active = 1 AND v.is_active = 1 THEN 1 ELSE 0 END, p.expiry_date
FROM product_variants v
JOIN products p ON p.id = v.product_id
WHERE p.has_variants = 1)sql"_s};
    return view;
}

// Finds a single table's definition, for example to create just that one. Throws std::out_of_range
// for an unknown name, and does not know the view, which is in neither list.
const SchemaObject& schemaTable(const QString& name)
{
    return findByName(schemaTables(), name);
}

// Takes the index name, not the table name: "idx_sales_shift" is found, "sales" throws
// std::out_of_range. The first call also builds the whole index list.
const SchemaObject& schemaIndex(const QString& name)
{
    return findByName(schemaIndexes(), name);
}

// Puts IF NOT EXISTS after the opening words, so CREATE INDEX idx_sales_shift ON ... becomes
// CREATE INDEX IF NOT EXISTS idx_sales_shift ON .... SQLite then goes by the name alone: a table
// that exists with other columns is left as it is, so a changed definition does not reach an
// existing database this way. Pass the plain statement, since one that already has the words would
// get them twice. SQLite leaves the words out of the SQL it stores, so both forms are recorded
// alike.
QString ifNotExists(const QString& sql)
{
    // The closing space belongs to each form: it separates the inserted words and makes the rest
    // of the statement begin at the object's name. No form is the start of another, so their order
    // does not matter. The match is exact, with upper case, single spaces and nothing in front,
    // which is how the statements above are written.
    static const QString kForms[] = {u"CREATE TABLE "_s, u"CREATE UNIQUE INDEX "_s, u"CREATE INDEX "_s};
    for (const QString& form : kForms) {
        if (sql.startsWith(form)) {
            return form + u"IF NOT EXISTS "_s + sql.mid(form.size());
        }
    }
    // The SQL of schemaView ends up here as well, because CREATE VIEW is not among the forms.
    // Throwing keeps a statement from being returned unchanged, which would then fail only when it
    // is run a second time.
    throw std::invalid_argument("not a CREATE TABLE or CREATE INDEX statement: " + sql.toStdString());
}

// Meant for a database that has none of these objects yet: the statements are run without IF NOT
// EXISTS, so SQLite reports an error for one that is already there. No transaction is opened here.
// A caller that wants all of the schema or nothing must begin one first, which works because
// SQLite can roll back CREATE statements like other changes.
void createSchema(Connection& db)
{
    for (const SchemaObject& table : schemaTables()) {
        db.execute(table.sql);
    }
    // SQLite refuses an index on a table that does not exist, so this loop has to follow the one
    // for the tables. As new tables hold no rows, the unique indexes cannot meet duplicates here;
    // on a filled table, creating one fails if two rows share a key.
    for (const SchemaObject& index : schemaIndexes()) {
        db.execute(index.sql);
    }
    // SQLite looks up the tables of a view when the view is used, not when it is created, so a
    // wrong column name in its SQL would show up only at the first query on stock_items.
    db.execute(schemaView().sql);
}

} // namespace zavod
