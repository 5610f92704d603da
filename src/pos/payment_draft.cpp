/*
 * Turns typed amounts into minor units and method codes into labels, with a fallback for input it
 * cannot read.
 */
#include "pos/payment_draft.h"

#include "core/errors.h"
#include "core/money.h"
#include "core/translations.h"

namespace zavod {

using namespace Qt::StringLiterals;

qint64 parsePaymentAmount(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        return 0;
    }
    // Only an AppException counts as unreadable text; anything else thrown still reaches the
    // caller.
    try {
        return parseMoney(trimmed);
    } catch (const AppException&) {
        return 0;
    }
}

QString paymentMethodLabel(const QString& method)
{
    if (paymentMethods().contains(method)) {
        return trKey(u"pos.method."_s + method);
    }
    return method;
}

QList<QString> paymentMethods()
{
    return {u"cash"_s, u"card"_s, u"credit"_s, u"other"_s};
}

} // namespace zavod
