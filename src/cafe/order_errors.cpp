/*
 * Builds the conflict messages at the moment of throwing: each constructor hands ConflictException
 * a finished text, looked up by key with an English fallback or taken from tableOccupiedError().
 */
#include "cafe/order_errors.h"

#include "cafe/order_rules.h"
#include "core/translations.h"

namespace zavod {

using namespace Qt::StringLiterals;

TableOccupiedException::TableOccupiedException()
    : ConflictException(tableOccupiedError())
{
}

OrderClosedException::OrderClosedException(const QString& orderNo)
    : ConflictException(trWithFallback(
        u"orders.error.closed"_s, u"Order @no was already paid or cancelled."_s, {{u"no"_s, orderNo}}))
{
}

OrderChangedException::OrderChangedException()
    : ConflictException(trWithFallback(
        u"orders.error.changed"_s, u"This order was changed on another device. Check it and pay again."_s))
{
}

} // namespace zavod
