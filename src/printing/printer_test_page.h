#pragma once

#include <QByteArray>

class QDateTime;

namespace zavod {

struct EscPosCapabilityProfile;
struct PrinterConfig;

// The page that shows whether the printer is set up right: a bold title, the mode, paper and
// time as label/value rows, one line per alignment and style, full-width rules, and a cut when
// automatic cutting is on. `printedAt` is shown in the English 12-hour form, in local time.
QByteArray buildPrinterTestPage(
    const PrinterConfig& config, const EscPosCapabilityProfile& profile, const QDateTime& printedAt);

} // namespace zavod
