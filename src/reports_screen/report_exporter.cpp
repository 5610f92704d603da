/*
 * Makes the bytes of a PDF or a spreadsheet from a report document and passes them to the save
 * dialog and the disk, or to the print dialog. The bytes are awaited first, so a failed read or
 * encoding throws before a dialog opens. Documents are taken by value because the coroutines stay
 * suspended during reads and dialogs, when a caller's object might be gone.
 */
#include "reports_screen/report_exporter.h"

#include "core/atomic_file.h"
#include "core/clock.h"
#include "core/dialog_service.h"
#include "core/errors.h"
#include "core/service_registry.h"
#include "core/translations.h"
#include "core/xlsx_writer.h"
#include "reports_screen/report_pdf.h"

#include <QRegularExpression>

#include <stdexcept>
#include <utility>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

constexpr int kMaxSheetName = 31;

// Looked up at each use and not kept. A missing service is a programming error, hence logic_error
// and not an AppException with a translated text.
DialogService& dialogs()
{
    DialogService* found = services().find<DialogService>();
    if (!found) {
        throw std::logic_error("no dialog service to ask where the report goes");
    }
    return *found;
}

QString fileFilter(const QString& extension)
{
    // "pdf" gives "PDF (*.pdf)".
    return extension.toUpper() + u" (*."_s + extension + u")"_s;
}

} // namespace

QString excelSheetName(const QString& title)
{
    static const QRegularExpression forbidden(uR"([\[\]:*?/\\])"_s);
    QString name = title;
    name.replace(forbidden, u" "_s);
    // Trimmed before the cut, so that leading blanks use up none of the allowed length.
    name = name.trimmed();
    if (name.size() > kMaxSheetName) {
        name.truncate(kMaxSheetName);
    }
    return name;
}

QCoro::Task<QByteArray> ReportExporter::buildPdf(ReportDocument document) const
{
    const QList<ReportRow> rows = co_await document.allRows();
    co_return buildReportPdf(document, rows);
}

QCoro::Task<QByteArray> ReportExporter::buildExcel(ReportDocument document) const
{
    XlsxWriter book(excelSheetName(document.title));
    int row = 0;
    // Writes one row of texts and moves on, even when the only cell is empty. The references stay
    // valid across the co_await below, as `book` and `row` live in the coroutine frame.
    const auto writeRow = [&book, &row](const QStringList& cells) {
        for (int column = 0; column < cells.size(); ++column) {
            book.writeText(row, column, cells.at(column));
        }
        ++row;
    };
    // With two summary lines the title is in row 0, the subtitle in 1, the pairs in 3 and 4, the
    // headers in 6 and the data from 7 on.
    writeRow({document.title});
    writeRow({document.subtitle});
    writeRow({QString()});
    for (const ReportSummaryLine& line : std::as_const(document.summary)) {
        writeRow({line.label, line.value});
    }
    if (!document.summary.isEmpty()) {
        writeRow({QString()});
    }
    QStringList headers;
    for (const ReportColumn& column : std::as_const(document.columns)) {
        headers << column.header;
    }
    writeRow(headers);
    // Rows go into the sheet page by page, without the full list the PDF needs. Returning true
    // asks for the next page.
    co_await document.rowPages([&writeRow](const QList<ReportRow>& page) {
        for (const ReportRow& cells : page) {
            writeRow(cells);
        }
        return true;
    });
    std::optional<QByteArray> bytes = encodeWorkbook(book);
    if (!bytes) {
        throw AppException(trKey(u"reports.excelEncodeFailed"_s));
    }
    co_return *std::move(bytes);
}

std::optional<QByteArray> ReportExporter::encodeWorkbook(XlsxWriter& book) const
{
    return book.finish();
}

QCoro::Task<std::optional<QString>> ReportExporter::saveAs(
    ReportDocument document, QByteArray bytes, QString extension) const
{
    FileRequest request;
    request.title = trKey(u"reports.saveDialog"_s, {{u"title"_s, document.title}});
    request.suggestedName = document.fileName(Clock::current().now()) + u"."_s + extension;
    request.filter = fileFilter(extension);
    const std::optional<QString> path = co_await dialogs().pickSaveFile(std::move(request));
    // A cancelled dialog and an empty path are treated alike: nothing is written.
    if (!path || path->isEmpty()) {
        co_return std::nullopt;
    }
    if (!bytes.isEmpty()) {
        writeFileAtomically(*path, bytes);
    }
    co_return path;
}

QCoro::Task<std::optional<QString>> ReportExporter::exportPdf(ReportDocument document) const
{
    // The build gets a copy, because saveAs still needs the document for the dialog title and the
    // file name.
    QByteArray bytes = co_await buildPdf(document);
    co_return co_await saveAs(std::move(document), std::move(bytes), u"pdf"_s);
}

QCoro::Task<std::optional<QString>> ReportExporter::exportExcel(ReportDocument document) const
{
    QByteArray bytes = co_await buildExcel(document);
    co_return co_await saveAs(std::move(document), std::move(bytes), u"xlsx"_s);
}

QCoro::Task<bool> ReportExporter::print(ReportDocument document) const
{
    // The callback below keeps its own shared copy of these bytes, so repeated requests for pages
    // need no rebuild.
    QByteArray bytes = co_await buildPdf(document);
    // Laid out once in landscape: whatever page format the dialog asks for gets these pages.
    co_return co_await dialogs().printPdf(
        document.fileName(Clock::current().now()), [bytes](const QPageLayout&) { return bytes; });
}

} // namespace zavod
