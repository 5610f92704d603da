/*
 * Converts stock journal rows between the database and StockMovement, and spells quantities as
 * text. Columns finds each column's index by name, and fromRow then reads a row through those
 * indexes alone. toRow names the same eleven columns, so a new column has to be added in all three
 * places.
 */
#include "products/stock_movement.h"

#include "core/clock.h"
#include "data/row_values.h"

#include <QLocale>

#include <cmath>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

const QString kTable = u"stock_movements"_s;

} // namespace

QString decimalText(double value)
{
    if (value == 0.0) {
        return u"0.0"_s; // also for minus zero
    }
    // Infinity and NaN leave here, otherwise the step below would turn "inf" into "inf.0".
    if (!std::isfinite(value)) {
        return QString::number(value);
    }
    // Format 'f' never writes an exponent. 3 comes out as "3" and gets ".0" below, while 2.5
    // already has its point and stays "2.5".
    QString text = QString::number(value, 'f', QLocale::FloatingPointShortest);
    if (!text.contains(u'.')) {
        text += u".0"_s;
    }
    return text;
}

const QStringList& movementTypes()
{
    // Built once, on the first call. The unfiltered journal query makes one arm per entry, so rows
    // of a type left out here would vanish from that list and its total.
    static const QStringList kTypes{u"in"_s, u"out"_s, u"transfer"_s, u"adjustment"_s, u"damage"_s, u"sale"_s,
        u"purchase"_s, u"return"_s};
    return kTypes;
}

StockMovement::Columns::Columns(const Row& shape)
    : id(shape.column(u"id"))
    , productId(shape.column(u"product_id"))
    , type(shape.column(u"type"))
    , qty(shape.column(u"qty"))
    , stockAfter(shape.column(u"stock_after"))
    , reason(shape.column(u"reason"))
    , referenceType(shape.column(u"reference_type"))
    , referenceId(shape.column(u"reference_id"))
    , userId(shape.column(u"user_id"))
    , createdAt(shape.column(u"created_at"))
    , variantId(shape.column(u"variant_id"))
{
}

QVariantMap StockMovement::toRow() const
{
    return {
        {u"id"_s, id},
        {u"product_id"_s, productId},
        {u"type"_s, type},
        {u"qty"_s, qty},
        {u"stock_after"_s, stockAfter},
        {u"reason"_s, optionalValue(reason)},
        {u"reference_type"_s, optionalValue(referenceType)},
        {u"reference_id"_s, optionalValue(referenceId)},
        {u"user_id"_s, optionalValue(userId)},
        {u"created_at"_s, dateParam(createdAt)},
        {u"variant_id"_s, optionalValue(variantId)},
    };
}

StockMovement StockMovement::fromRow(const Row& row, const Columns& c)
{
    StockMovement m;
    m.id = requiredText(row, c.id, kTable);
    m.productId = requiredText(row, c.productId, kTable);
    m.type = requiredText(row, c.type, kTable);
    m.qty = row.real(c.qty);
    m.stockAfter = row.real(c.stockAfter);
    m.reason = row.optionalText(c.reason);
    m.referenceType = row.optionalText(c.referenceType);
    m.referenceId = row.optionalText(c.referenceId);
    m.userId = row.optionalText(c.userId);
    m.createdAt = requiredTime(row, c.createdAt, kTable);
    m.variantId = row.optionalText(c.variantId);
    return m;
}

} // namespace zavod
