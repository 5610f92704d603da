/*
 * Proposes a translated, time-stamped label for a parked cart, and checks a typed one, answering
 * with a message key still to be translated.
 */
#include "pos/held_order_label.h"

#include "core/translations.h"

namespace zavod {

using namespace Qt::StringLiterals;

QString defaultHeldOrderLabel(const QTime& localTime)
{
    return trKey(u"pos.defaultOrderLabel"_s, {{u"time"_s, localTime.toString(u"HH:mm"_s)}});
}

std::optional<QString> heldOrderLabelCheck(const QString& label)
{
    if (label.trimmed().isEmpty()) {
        return u"pos.enterAName"_s;
    }
    return std::nullopt;
}

} // namespace zavod
