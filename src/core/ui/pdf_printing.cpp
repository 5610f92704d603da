#include "core/ui/pdf_printing.h"

#include "core/errors.h"
#include "core/ui/app_dialog.h"

#include <QApplication>
#include <QBuffer>
#include <QPageSize>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QtPdf/QPdfDocument>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

// Pages are rasterised at no more than this, whatever the printer's resolution: enough for
// receipts and reports, and it keeps an A4 page near 35 MB while it is being printed.
constexpr qreal kMaxRenderDpi = 300.0;
constexpr qreal kMarginMm = 20.0;

QWidget* activeWindowOrNull()
{
    return QApplication::activeWindow();
}

} // namespace

QPageLayout pdfPrintLayout()
{
    const qreal margin = kMarginMm / 25.4 * 72.0;
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
        QMarginsF(margin, margin, margin, margin), QPageLayout::Point);
}

QtPrinterSink::QtPrinterSink(std::function<QWidget*()> parent)
    : m_parent(parent ? std::move(parent) : std::function<QWidget*()>(activeWindowOrNull))
{
}

QCoro::Task<bool> QtPrinterSink::choosePrinter(QPrinter* printer)
{
    QPointer<QDialog> dialog = new QPrintDialog(printer, m_parent());
    const int result = co_await awaitDialog(dialog);
    if (dialog) {
        dialog->deleteLater();
    }
    co_return result == QDialog::Accepted;
}

QCoro::Task<bool> printPdfDocument(QString jobName, PdfBuilder builder, std::shared_ptr<PrinterSink> sink)
{
    if (!sink) {
        sink = std::make_shared<QtPrinterSink>();
    }
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(jobName);
    printer.setPageLayout(pdfPrintLayout());
    if (!co_await sink->choosePrinter(&printer)) {
        co_return false;
    }

    QByteArray bytes = builder(printer.pageLayout());
    // Checked here too: the PDF library does not free everything after a failed load.
    if (!bytes.startsWith("%PDF-")) {
        throw AppException(u"The document could not be read for printing"_s);
    }
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument document;
    document.load(&buffer);
    if (document.status() != QPdfDocument::Status::Ready || document.pageCount() == 0) {
        throw AppException(u"The document could not be read for printing"_s);
    }

    // Each PDF page already holds its margins, so it covers the whole sheet.
    printer.setFullPage(true);
    QPainter painter;
    if (!painter.begin(&printer)) {
        throw AppException(u"The printer could not be started"_s);
    }
    const QRectF sheet = printer.pageLayout().fullRectPixels(printer.resolution());
    const qreal dpi = qMin<qreal>(printer.resolution(), kMaxRenderDpi);
    for (int page = 0; page < document.pageCount(); ++page) {
        if (page > 0) {
            printer.newPage();
        }
        const QSizeF points = document.pagePointSize(page);
        const QSize pixels = (points * dpi / 72.0).toSize();
        const QImage image = document.render(page, pixels);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // A document of another paper size is fitted to the sheet rather than stretched.
        painter.drawImage(QRectF(QPointF(0, 0), points.scaled(sheet.size(), Qt::KeepAspectRatio)), image);
    }
    painter.end();
    co_return true;
}

} // namespace zavod
