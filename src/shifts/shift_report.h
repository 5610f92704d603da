#pragma once

#include "data/settings_repository.h"
#include "printing/raster_text_lines.h"
#include "shifts/shift.h"
#include "shifts/shift_summary.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <utility>

namespace zavod {

class PrinterService;

enum class ReportPaper { mm58, mm80 };

// What one report prints: whose shift, X (a reading of an open shift) or Z (the final one).
struct ShiftReportInput {
    QString cashierName;
    bool isFinal = false; // Z
    Shift shift;
    ShiftSummary summary;
};

// The X and Z reports of a shift: text lines drawn into one picture (so that Arabic prints right
// to left) and sent as ESC/POS bytes. Reads settings only; writes nothing. UI thread.
class ShiftReport {
public:
    static constexpr int kDots58 = 384;
    static constexpr int kDots80 = 576;
    static inline const QString kDefaultStoreName = QStringLiteral("My Caf\u00E9");

    ShiftReport(PrinterService& printer, SettingsRepository settings);

    // "paper_width" trimmed: "58" is 58 mm, anything else (none included) 80 mm.
    QCoro::Task<ReportPaper> paperSize() const;
    static ReportPaper paperSizeOf(const QString& stored);
    static int dotsOf(ReportPaper paper) { return paper == ReportPaper::mm58 ? kDots58 : kDots80; }

    // The report's lines in the interface language, printed now, under the stored store name.
    QCoro::Task<QList<LabelRasterLine>> lines(ShiftReportInput input) const;
    // The lines for a given store name and time. In right-to-left reports amounts are kept left
    // to right so that a sign stays before its digits.
    static QList<LabelRasterLine> linesOf(const QString& storeName, const ShiftReportInput& input,
        const QDateTime& printedAt, bool rightToLeft);

    // The whole job: reset, the report picture, a feed of two lines and, with auto-cut on, the
    // cut. A capability profile that cannot be loaded reaches the caller as PrinterException.
    QCoro::Task<QByteArray> build(ShiftReportInput input) const;

    // "cash", "card", "credit", "other" as far as present, then the rest in the summary's order.
    static QList<std::pair<QString, qint64>> orderedPayments(const ShiftSummary& summary);
    // The translated name of a known method; any other method text unchanged.
    static QString methodLabel(const QString& method);

private:
    PrinterService& m_printer;
    SettingsRepository m_settings;
};

} // namespace zavod
