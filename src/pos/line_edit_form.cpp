/*
 * Turns a cart line into editor text and the edited text back into values. The checks only give
 * message keys, so they must pass before `values` is used: there an unreadable quantity quietly
 * becomes 0.
 */
#include "pos/line_edit_form.h"

#include "core/formatting.h"
#include "core/money.h"
#include "core/text_normalize.h"
#include "core/translations.h"

#include <QRegularExpression>
#include <QStringList>

namespace zavod {

using namespace Qt::StringLiterals;

std::optional<double> readTillNumber(const QString& text)
{
    QString plain = text.trimmed();
    // Each comma goes, wherever it stands: "1,250.5" reads as 1250.5, and "1,5" as 15.
    plain.remove(u',');
    static const QRegularExpression decimal(u"^(\\d+\\.?\\d*|\\.\\d+)$"_s);
    if (!decimal.match(plain).hasMatch()) {
        return std::nullopt;
    }
    bool ok = false;
    const double value = plain.toDouble(&ok);
    // Reached by a run of digits too large for a double, which the pattern lets through.
    if (!ok) {
        return std::nullopt;
    }
    return value;
}

LineEditForm LineEditForm::of(const CartLine& line, bool canDiscount, bool cafe)
{
    LineEditForm form;
    form.quantity = plainQtyText(line.qty);
    form.unitPrice = formatMoney(line.unitPrice, false);
    form.discount = formatMoney(line.discountAmount, false);
    form.note = line.notes.value_or(QString());
    form.canDiscount = canDiscount;
    form.cafe = cafe;
    return form;
}

std::optional<QString> LineEditForm::quantityCheck() const
{
    const std::optional<double> qty = readTillNumber(quantity);
    if (!qty) {
        return u"pos.enterNumber"_s;
    }
    // Zero is a readable number, so it needs its own refusal.
    if (!(*qty > 0)) {
        return u"pos.mustBeGreaterThanZero"_s;
    }
    return std::nullopt;
}

std::optional<QString> LineEditForm::unitPriceCheck() const
{
    if (unitPrice.trimmed().isEmpty()) {
        return u"pos.enterPrice"_s;
    }
    if (!readTillNumber(unitPrice)) {
        return u"pos.invalidAmount"_s;
    }
    return std::nullopt;
}

std::optional<QString> LineEditForm::discountCheck() const
{
    if (!canDiscount || discount.trimmed().isEmpty()) {
        return std::nullopt;
    }
    if (!readTillNumber(discount)) {
        return u"pos.invalidAmount"_s;
    }
    return std::nullopt;
}

LineEditValues LineEditForm::values() const
{
    LineEditValues out;
    out.qty = readTillNumber(quantity).value_or(0);
    out.unitPrice = parseMoney(unitPrice.trimmed());
    if (canDiscount && !discount.trimmed().isEmpty()) {
        out.discount = parseMoney(discount.trimmed());
    }
    // In café mode a blank note gives an empty string rather than none, which tells a cleared note
    // from an untouched one.
    if (cafe) {
        out.notes = note.trimmed();
    }
    return out;
}

QString addonsPerUnitNote(const QList<LineAddon>& addons)
{
    if (addons.isEmpty()) {
        return {};
    }
    QStringList names;
    for (const LineAddon& addon : addons) {
        names << addon.name;
    }
    const bool arabic = AppTranslations::instance().currentLanguage() == u"ar"_s;
    // The isolate keeps the plus sign and the amount in order inside right-to-left text.
    const QString amount = ltrIsolate(u"+"_s + formatMoney(sumAddonPrices(addons)));
    return trKey(u"pos.addonsPerUnit"_s, {{u"amount"_s, amount}}) + u" ("_s
        + names.join(arabic ? u"، "_s : u", "_s) + u")"_s;
}

} // namespace zavod
