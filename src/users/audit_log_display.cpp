/*
 * Supplies the audit-log screen with its filter choices and turns stored audit texts into readable
 * ones. The two filters draw on separate static tables, built on first use and handed out or read
 * by reference, so a new entity has to be added to both by hand. Labels are derived mechanically
 * from the stored text, with the action label built out of two entity-style labels. The functions
 * keep no other state and can be called in any order.
 */
#include "users/audit_log_display.h"

#include "core/formatting.h"
#include "core/translations.h"

#include <nlohmann/json.hpp>

#include <string>
#include <utility>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

// One entity with its actions in display order. The pairing is stored explicitly because an
// action's prefix need not equal its entity: "stock.adjust" belongs to "stock_movement".
struct EntityActions {
    QString entity;
    QStringList actions;
};

// The screen's own table: it names what people look for, not only what is stored today.
const QList<EntityActions>& actionTable()
{
    static const QList<EntityActions> table = {
        {u"product"_s,
            {u"product.create"_s, u"product.update"_s, u"product.deactivate"_s, u"product.reactivate"_s}},
        {u"category"_s, {u"category.create"_s, u"category.update"_s, u"category.deactivate"_s}},
        {u"customer"_s, {u"customer.create"_s, u"customer.update"_s, u"customer.deactivate"_s}},
        {u"customer_transaction"_s, {u"customer_transaction.create"_s}},
        {u"supplier"_s, {u"supplier.create"_s, u"supplier.update"_s, u"supplier.deactivate"_s}},
        {u"supplier_transaction"_s, {u"supplier_transaction.create"_s}},
        {u"sale"_s, {u"sale.create"_s, u"sale.return"_s, u"sale.void"_s}},
        {u"held_order"_s, {u"held_order.create"_s, u"held_order.resume"_s}},
        {u"purchase"_s, {u"purchase.create"_s, u"purchase.update"_s, u"purchase.cancel"_s}},
        {u"expense"_s, {u"expense.create"_s, u"expense.update"_s, u"expense.deactivate"_s}},
        {u"expense_category"_s,
            {u"expense_category.create"_s, u"expense_category.update"_s, u"expense_category.deactivate"_s}},
        {u"stock_movement"_s, {u"stock.adjust"_s}},
        {u"inventory_audit"_s,
            {u"inventory_audit.create"_s, u"inventory_audit.complete"_s, u"inventory_audit.cancel"_s}},
        {u"shift"_s, {u"shift.open"_s, u"shift.close"_s}},
        {u"user"_s,
            {u"user.create"_s, u"user.update"_s, u"user.deactivate"_s, u"user.reactivate"_s, u"user.login"_s,
                u"user.logout"_s, u"user.login_failed"_s}},
        {u"settings"_s, {u"settings.update"_s}},
        {u"backup"_s, {u"backup.create"_s, u"backup.restore"_s}},
        {u"system"_s, {u"system.db_created"_s}},
    };
    return table;
}

} // namespace

// This list is wider than the action table: "return" and "audit_log" have no row there, so
// choosing either leaves the action filter with no options. Returns are listed in that table as
// "sale.return" under "sale".
const QStringList& auditEntityOptions()
{
    static const QStringList entities = {
        u"product"_s,
        u"category"_s,
        u"customer"_s,
        u"customer_transaction"_s,
        u"supplier"_s,
        u"supplier_transaction"_s,
        u"sale"_s,
        u"return"_s,
        u"held_order"_s,
        u"purchase"_s,
        u"expense"_s,
        u"expense_category"_s,
        u"stock_movement"_s,
        u"inventory_audit"_s,
        u"shift"_s,
        u"user"_s,
        u"audit_log"_s,
        u"settings"_s,
        u"backup"_s,
        u"system"_s,
    };
    return entities;
}

QStringList auditActionOptions(const std::optional<QString>& entity)
{
    QStringList actions;
    for (const EntityActions& row : actionTable()) {
        // An absent entity matches every row, while an engaged but unknown one matches none. For
        // "shift" the result is "shift.open" and "shift.close".
        if (!entity || row.entity == *entity) {
            actions << row.actions;
        }
    }
    return actions;
}

QString auditLabel(const QString& text)
{
    // Skipping empty parts guarantees that each piece has a first character, which the indexing
    // below relies on. "_held__order" gives "held" and "order", hence "Held Order".
    QStringList pieces = text.split(u'_', Qt::SkipEmptyParts);
    if (pieces.isEmpty()) {
        return text;
    }
    for (QString& piece : pieces) {
        piece[0] = piece[0].toUpper();
    }
    return pieces.join(u' ');
}

QString auditActionLabel(const QString& action)
{
    // Only the first dot separates: "a.b.c" becomes "A · B.c", because the rest is labelled as one
    // text.
    const qsizetype dot = action.indexOf(u'.');
    if (dot < 0) {
        return auditLabel(action);
    }
    return auditLabel(action.left(dot)) + u" \u00B7 "_s + auditLabel(action.mid(dot + 1));
}

QString auditDateRangeLabel(const std::optional<QDateTime>& from, const std::optional<QDateTime>& to)
{
    // Past this check at least one bound is set, so the ellipsis can stand on one side but not on
    // both.
    if (!from && !to) {
        return trKey(u"auditLogs.filter.anyDate"_s);
    }
    const QString ellipsis = u"\u2026"_s;
    return (from ? formatDate(*from) : ellipsis) + u" \u2013 "_s + (to ? formatDate(*to) : ellipsis);
}

std::optional<QString> auditDetailsShown(const std::optional<QString>& details)
{
    const QString trimmed = details.value_or(QString()).trimmed();
    if (trimmed.isEmpty()) {
        return std::nullopt;
    }
    // ordered_json keeps the keys in the order they were written.
    const nlohmann::ordered_json parsed
        = nlohmann::ordered_json::parse(trimmed.toStdString(), nullptr, false);
    // With exceptions turned off, a syntax error comes back as a discarded value. Bare scalars
    // such as 42 are valid JSON too, but they are shown as plain text like any other
    // non-container.
    if (parsed.is_discarded() || !(parsed.is_object() || parsed.is_array())) {
        return trimmed;
    }
    // The replace handler substitutes invalid UTF-8 inside strings, where the default strict
    // handler would throw. {"a":1} comes out on three lines, with the key indented by two blanks.
    const std::string indented = parsed.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    return QString::fromStdString(indented);
}

} // namespace zavod
