/*
 * Reads and writes the key and value rows of app_settings. The static functions do the SQL on a
 * connection they are given, and the coroutines of the same names hand them to the database
 * service or to the shared write path, which adds the audit entry and the event. Every write made
 * here passes through writeRow, so the length limit holds for single and for multiple writes. The
 * currency settings are also copied from the table into the process-wide money format by a
 * function of their own.
 */
#include "data/settings_repository.h"

#include "core/actor.h"
#include "core/audit_sink.h"
#include "core/change_event_bus.h"
#include "core/clock.h"
#include "core/money.h"
#include "core/validators.h"

#include <QSet>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

const QString kTable = u"app_settings"_s;

// The longest value a setting takes. Codes, numbers and switches are short; names and free texts
// for the receipt longer; a key this program does not write itself gets the room of a note.
int maximumLengthOf(const QString& key)
{
    // A key belongs in one of these two sets to get a tighter limit. One left out of both falls
    // through to the note length without any error.
    static const QSet<QString> codes{u"invoice_prefix"_s, u"currency_symbol"_s, u"currency_decimal_places"_s,
        u"currency_symbol_after"_s, u"paper_width"_s, u"printer_mode"_s, u"printer_port"_s,
        u"lan_server_port"_s, u"theme_mode"_s, u"locale"_s, u"business_mode"_s, u"checkout_mode"_s,
        u"default_order_type"_s, u"backup_frequency"_s, u"backup_retention"_s, u"expiry_warning_days"_s,
        u"loyalty_points_per_currency"_s, u"receipt_logo_size"_s, u"tax_rate_default"_s};
    static const QSet<QString> names{u"store_name"_s, u"store_phone"_s, u"printer_name"_s, u"printer_ip"_s};
    if (codes.contains(key)) {
        return kMaxCodeLength;
    }
    return names.contains(key) ? kMaxNameLength : kMaxNotesLength;
}

void writeRow(Connection& c, const QString& key, const QString& value, const QString& now)
{
    // Checked before the insert, so a value over the limit never reaches the table.
    requireMaxLength(value, maximumLengthOf(key), key);
    // Replacing drops the old row instead of merging into it, so the row is given in full,
    // including its time.
    c.insert(kTable, {{u"key"_s, key}, {u"value"_s, value}, {u"updated_at"_s, now}}, InsertMode::orReplace);
}

} // namespace

std::optional<QString> SettingsRepository::get(Connection& c, const QString& key)
{
    QueryOptions options;
    options.columns = {u"value"_s};
    options.where = u"key = ?"_s;
    options.args = {key};
    options.limit = 1;
    Result result = c.selectFrom(kTable, options);
    // No row means the key was never stored, which callers can tell apart from a stored empty
    // text.
    if (!result.next()) {
        return std::nullopt;
    }
    return result.row().text(0);
}

QHash<QString, QString> SettingsRepository::getAll(Connection& c)
{
    QueryOptions options;
    options.columns = {u"key"_s, u"value"_s};
    QHash<QString, QString> all;
    Result result = c.selectFrom(kTable, options);
    while (result.next()) {
        all.insert(result.row().text(0), result.row().text(1));
    }
    return all;
}

void SettingsRepository::set(
    Connection& tx, const QString& key, const QString& value, const Actor& /*actor*/, QString now)
{
    writeRow(tx, key, value, now);
}

void SettingsRepository::setMany(
    Connection& tx, const SettingValues& values, const Actor& /*actor*/, QString now)
{
    // Pairs are written one by one, so for a key given twice the last value stays. If a later
    // value is refused, the earlier rows are already written and only the caller's transaction can
    // take them back.
    for (const auto& [key, value] : values) {
        writeRow(tx, key, value, now);
    }
}

QCoro::Task<std::optional<QString>> SettingsRepository::get(QString key) const
{
    // The connection argument selects the static overload. The job holds its own copy of the key
    // and does not need this object.
    co_return co_await db().run([key](Connection& c) { return get(c, key); });
}

QCoro::Task<QString> SettingsRepository::getOr(QString key, QString fallback) const
{
    // The fallback stands in for a missing row only; a stored empty text is returned as it is.
    const std::optional<QString> value = co_await get(std::move(key));
    co_return value.value_or(fallback);
}

QCoro::Task<QHash<QString, QString>> SettingsRepository::getAll() const
{
    co_return co_await db().run([](Connection& c) { return getAll(c); });
}

QCoro::Task<> SettingsRepository::set(QString key, QString value) const
{
    // The first function writes the row inside the transaction, the second describes the write for
    // the audit entry and the event. Both own copies of what they use.
    co_await write(
        currentActor(),
        [key, value](
            Connection& tx, const Actor& actor, const QString& now) { set(tx, key, value, actor, now); },
        [key] {
            return WriteNotice{u"settings.update"_s, u"Setting \""_s + key + u"\" updated"_s,
                u"app_setting"_s, key, {{DataDomain::settings, u"settings.update"_s, key}}};
        });
}

QCoro::Task<> SettingsRepository::setMany(SettingValues values) const
{
    // Returning early keeps an empty list from leaving an audit entry and an event for a write
    // that changed nothing.
    if (values.isEmpty()) {
        co_return;
    }
    QStringList keys;
    for (const auto& entry : values) {
        keys << entry.first;
    }
    co_await write(
        currentActor(),
        [values](Connection& tx, const Actor& actor, const QString& now) { setMany(tx, values, actor, now); },
        [keys] {
            // The notice covers several keys, so it carries no id; only the audit text lists them.
            return WriteNotice{u"settings.update"_s, u"Settings updated: "_s + keys.join(u", "_s),
                u"app_setting"_s, std::nullopt, {{DataDomain::settings, u"settings.update"_s, std::nullopt}}};
        });
}

bool SettingsRepository::isTrue(const std::optional<QString>& value)
{
    // A missing value is false, and so is other text such as "yes" or "01".
    return value && (*value == u"1"_s || value->compare(u"true"_s, Qt::CaseInsensitive) == 0);
}

QCoro::Task<> loadMoneySettings(DatabaseService& db)
{
    // One query fetches the three values together, so they come from the same state of the table.
    const QList<std::pair<QString, QString>> rows = co_await db.run([](Connection& c) {
        QList<std::pair<QString, QString>> out;
        Result result = c.select(u"SELECT key, value FROM app_settings WHERE key IN "
                                 "('currency_symbol', 'currency_decimal_places', 'currency_symbol_after')"_s);
        while (result.next()) {
            out.append({result.row().text(0), result.row().text(1)});
        }
        return out;
    });
    // Starting from the format in use is what keeps a part whose row is missing or whose value is
    // refused.
    MoneySettings settings = currentMoneySettings();
    for (const auto& [key, value] : rows) {
        if (key == u"currency_symbol"_s) {
            if (!value.isEmpty()) {
                settings.symbol = value;
            }
        } else if (key == u"currency_decimal_places"_s) {
            // "3" is taken, while "5", "-1" and "two" leave the number of decimals as it was.
            bool ok = false;
            const int decimals = value.toInt(&ok);
            if (ok && decimals >= 0 && decimals <= 4) {
                settings.decimals = decimals;
            }
        } else if (key == u"currency_symbol_after"_s) {
            settings.symbolAfter = value == u"1"_s;
        }
    }
    // Set once after the loop, so no format with only some of the new parts is ever put in place.
    setCurrentMoneySettings(settings);
}

} // namespace zavod
