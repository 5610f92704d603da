/*
 * Fills a new database with its first rows and holds the default names, settings and owner login
 * that those rows are made from. The writing goes straight through the given connection: the
 * owner, the first category, the two default lists in their order, and the audit entry last. No
 * transaction is opened here, so undoing a half-finished run is up to the caller's transaction.
 */
#include "data/seed.h"

#include "core/clock.h"
#include "core/password_hasher.h"
#include "data/connection.h"

namespace zavod {

using namespace Qt::StringLiterals;

const QList<ExpenseCategoryName>& defaultExpenseCategories()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid for callers.
    static const QList<ExpenseCategoryName> names = {
        {u"Rent"_s, u"إيجار"_s},
        {u"Utilities"_s, u"فواتير الخدمات"_s},
        {u"Salaries"_s, u"رواتب"_s},
        {u"Supplies"_s, u"مستلزمات"_s},
        {u"Other"_s, u"أخرى"_s},
    };
    return names;
}

const QList<std::pair<QString, QString>>& defaultSettings()
{
    // Numbers and switches are text as well, because a setting is one text value. A switch that is
    // on is written "1", the form SettingsRepository::isTrue accepts.
    static const QList<std::pair<QString, QString>> settings = {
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
    return settings;
}

QString initialOwnerUsername()
{
    return u"admin"_s;
}

QString initialOwnerPassword()
{
    return QString::fromUtf8(ZAVOD_INITIAL_OWNER_PASSWORD);
}

void seedFirstRun(Connection& db, const QString& ownerPassword)
{
    const QString now = nowIso();
    // An invalid QVariant, which the statement cache binds as NULL.
    const QVariant none;

    // Only the hash of the password goes into the row. The PIN stays NULL.
    db.insert(u"users"_s,
        {
            {u"id"_s, newId()},
            {u"username"_s, initialOwnerUsername()},
            {u"password_hash"_s, hashSecret(ownerPassword)},
            {u"pin_hash"_s, none},
            {u"full_name"_s, u"Administrator"_s},
            {u"role"_s, u"owner"_s},
            {u"phone"_s, none},
            {u"email"_s, none},
            {u"last_login_at"_s, none},
            {u"is_active"_s, 1},
            {u"created_at"_s, now},
            {u"updated_at"_s, now},
        });
    db.insert(u"categories"_s,
        {
            {u"id"_s, newId()},
            {u"name"_s, u"General"_s},
            {u"parent_id"_s, none},
            {u"description"_s, none},
            {u"is_active"_s, 1},
            {u"created_at"_s, now},
            {u"updated_at"_s, now},
        });
    // The row takes the Arabic name alone, so the English word never reaches a new file.
    for (const ExpenseCategoryName& name : defaultExpenseCategories()) {
        db.insert(u"expense_categories"_s,
            {
                {u"id"_s, newId()},
                {u"name"_s, name.arabic},
                {u"is_active"_s, 1},
                {u"created_at"_s, now},
                {u"updated_at"_s, now},
            });
    }
    // These inserts bypass SettingsRepository and its length check, so a new default has to fit
    // the limit for its key by itself.
    for (const auto& [key, value] : defaultSettings()) {
        db.insert(u"app_settings"_s, {{u"key"_s, key}, {u"value"_s, value}, {u"updated_at"_s, now}});
    }
    // The user id is NULL because no person did this. The version in the text is a literal that
    // does not follow kSchemaVersion, so both have to be changed together.
    db.insert(u"audit_logs"_s,
        {
            {u"id"_s, newId()},
            {u"user_id"_s, none},
            {u"username"_s, u"system"_s},
            {u"action"_s, u"system.db_created"_s},
            {u"entity"_s, none},
            {u"entity_id"_s, none},
            {u"details"_s, u"Database created (schema v7)"_s},
            {u"created_at"_s, now},
        });
}

} // namespace zavod
