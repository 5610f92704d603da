/*
 * Classifies a drawer difference by its sign and gives the colour, text and value the screens show
 * for it. The history relies on the stored difference alone, while the details can work one out
 * from the shift's summary.
 */
#include "shifts/shift_display.h"

#include "core/money.h"
#include "core/text_normalize.h"
#include "core/translations.h"

namespace zavod {

using namespace Qt::StringLiterals;

VarianceTone varianceTone(qint64 difference)
{
    if (difference < 0) {
        return VarianceTone::shortage;
    }
    return difference > 0 ? VarianceTone::surplus : VarianceTone::balanced;
}

QColor varianceColor(VarianceTone tone)
{
    switch (tone) {
    case VarianceTone::balanced:
        return QColor(0x1B, 0x5E, 0x20);
    case VarianceTone::shortage:
        return QColor(0xB7, 0x1C, 0x1C);
    // Surplus leaves the switch for the return below it, so every path returns a colour. The three
    // colours equal the close form's foregrounds.
    case VarianceTone::surplus:
        break;
    }
    return QColor(0x9A, 0x5B, 0x00);
}

QString varianceText(qint64 difference)
{
    const QString amount = formatMoney(difference);
    // Only a surplus needs a sign added, since a negative amount brings its own and 0 has none.
    // The isolate keeps the sign in place inside right-to-left text.
    return ltrIsolate(difference > 0 ? u"+"_s + amount : amount);
}

std::optional<qint64> historyVariance(const Shift& shift)
{
    if (shift.isOpen()) {
        return std::nullopt;
    }
    return shift.cashDifference;
}

qint64 detailVariance(const Shift& shift, const ShiftSummary& summary)
{
    // The stored difference wins even if the summary would now give another one.
    if (shift.cashDifference) {
        return *shift.cashDifference;
    }
    // With 48000 counted and 50000 expected this gives -2000; with no counted cash both sides are
    // the expected cash, so the result is 0.
    return shift.closingCash.value_or(summary.expectedCash) - summary.expectedCash;
}

QString shiftPaymentMethodLabel(const QString& method)
{
    if (method == u"cash"_s) {
        return trKey(u"shifts.methodCash"_s);
    }
    if (method == u"card"_s) {
        return trKey(u"shifts.methodCard"_s);
    }
    if (method == u"credit"_s) {
        return trKey(u"shifts.methodCredit"_s);
    }
    if (method == u"other"_s) {
        return trKey(u"shifts.methodOther"_s);
    }
    return method;
}

} // namespace zavod
