#pragma once

#include "shifts/shift.h"
#include "shifts/shift_summary.h"

#include <QColor>
#include <QString>

#include <optional>

namespace zavod {

// How the screens show a drawer's difference and a payment method. UI thread (texts come from
// the interface language).

// Where a closed drawer stands against its expected cash.
enum class VarianceTone { balanced, shortage, surplus };

VarianceTone varianceTone(qint64 difference);
// Green when balanced, red when short, amber when over.
QColor varianceColor(VarianceTone tone);
// The amount with its minus sign, "+" before a surplus, kept left to right inside any text.
QString varianceText(qint64 difference);
// The difference the history shows: only a closed shift's stored one.
std::optional<qint64> historyVariance(const Shift& shift);
// The difference the details dialog shows for a closed shift: the stored one, else the counted
// cash (the expected cash when none was counted) less the expected cash of `summary`.
qint64 detailVariance(const Shift& shift, const ShiftSummary& summary);

// "cash", "card", "credit" and "other" translated; any other method text unchanged.
QString shiftPaymentMethodLabel(const QString& method);

} // namespace zavod
