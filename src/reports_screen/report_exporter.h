#pragma once

#include "reports_screen/report_document.h"

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace zavod {

class XlsxWriter;

// A valid sheet name for `title`: "[", "]", ":", "*", "?", "/" and "\" become blanks, blanks
// at both ends go, and at most the first 31 characters are kept.
QString excelSheetName(const QString& title);

// Turns a report document into a PDF file, a spreadsheet file or a print job. Both files are
// built whole in memory before the save dialog opens; the dialogs are those of the registered
// `DialogService`. No state of its own. UI thread (the PDF's fonts).
class ReportExporter {
public:
    virtual ~ReportExporter() = default;

    // The report on A4 landscape pages, its rows read whole first.
    QCoro::Task<QByteArray> buildPdf(ReportDocument document) const;
    // One sheet of texts: title, subtitle, the summary pairs, headers and rows. AppException
    // "reports.excelEncodeFailed" when the workbook cannot be encoded.
    QCoro::Task<QByteArray> buildExcel(ReportDocument document) const;
    // Asks where to save `bytes` as `<fileName>.<extension>` and writes them there through a
    // temporary file that replaces the target only once complete; the path, or nothing when
    // the dialog was cancelled.
    QCoro::Task<std::optional<QString>> saveAs(
        ReportDocument document, QByteArray bytes, QString extension) const;
    QCoro::Task<std::optional<QString>> exportPdf(ReportDocument document) const;
    QCoro::Task<std::optional<QString>> exportExcel(ReportDocument document) const;
    // Hands the PDF to the print dialog, named by the document's file name, as built whatever
    // format the dialog settles on. True when it printed.
    QCoro::Task<bool> print(ReportDocument document) const;

protected:
    // The finished workbook's bytes, or none when it could not be encoded.
    virtual std::optional<QByteArray> encodeWorkbook(XlsxWriter& book) const;
};

} // namespace zavod
