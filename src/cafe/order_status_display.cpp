/*
 * Turns order and table statuses and open times into the label, colour, icon and text a screen
 * shows. The functions keep no state, and an unknown order status still gets a colour.
 */
#include "cafe/order_status_display.h"

#include "core/translations.h"

namespace zavod {

using namespace Qt::StringLiterals;

QString orderStatusLabel(const QString& status)
{
    return trKey(u"cafe.orderStatus."_s + status);
}

QColor orderStatusColor(const QString& status)
{
    if (status == u"closed"_s) {
        return QColor(0x60, 0x7D, 0x8B);
    }
    if (status == u"cancelled"_s) {
        return QColor(0x9E, 0x9E, 0x9E);
    }
    if (status == u"open"_s) {
        return QColor(0xE6, 0x51, 0x00);
    }
    if (status == u"bill_requested"_s) {
        return QColor(0x7B, 0x1F, 0xA2);
    }
    if (status == u"billed"_s) {
        return QColor(0x15, 0x65, 0xC0);
    }
    return QColor(0x2E, 0x7D, 0x32);
}

IconGlyph tableStatusGlyph(TableStatus status)
{
    switch (status) {
    case TableStatus::occupied:
        return IconGlyph::serviceBell;
    case TableStatus::billRequested:
        return IconGlyph::receipt;
    case TableStatus::waitingBill:
        return IconGlyph::wallet;
    // Leaves the switch for the check mark below. Without a default label, a compiler can warn
    // when a new enumerator has no case.
    case TableStatus::available:
        break;
    }
    return IconGlyph::check;
}

QString formatOpenDuration(std::chrono::milliseconds span)
{
    // The cast drops part minutes: 59 min 59 s is 59 and stays in the minutes form, while 125
    // minutes become 2 hours and "05".
    const qint64 minutes
        = std::max<qint64>(0, std::chrono::duration_cast<std::chrono::minutes>(span).count());
    if (minutes < 60) {
        return trKey(u"cafe.duration.minutes"_s, {{u"m"_s, QString::number(minutes)}});
    }
    const qint64 hours = minutes / 60;
    return trKey(u"cafe.duration.hours"_s,
        {{u"h"_s, QString::number(hours)}, {u"m"_s, u"%1"_s.arg(minutes - 60 * hours, 2, 10, QChar(u'0'))}});
}

} // namespace zavod
