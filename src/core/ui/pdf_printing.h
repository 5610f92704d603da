#pragma once

#include "core/dialog_service.h"

#include <QPageLayout>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class QPrinter;
class QWidget;

namespace zavod {

// The page format PDF documents are printed on: A4 portrait with 2 cm margins on every side.
QPageLayout pdfPrintLayout();

// The system print dialog and the printer it configures, behind one seam so that printing can
// be checked without a printer.
class PrinterSink {
public:
    virtual ~PrinterSink() = default;
    // Shows the print dialog for `printer`, which already carries the job name and the page
    // format; the user may change printer, copies and pages there. True when the user chose to
    // print. `printer` stays valid until the returned task completes.
    virtual QCoro::Task<bool> choosePrinter(QPrinter* printer) = 0;
};

// The real print dialog (QPrintDialog), opened over the window `parent` returns.
class QtPrinterSink final : public PrinterSink {
public:
    explicit QtPrinterSink(std::function<QWidget*()> parent = {});
    QCoro::Task<bool> choosePrinter(QPrinter* printer) override;

private:
    std::function<QWidget*()> m_parent;
};

// Offers the job on A4 with 2 cm margins in the print dialog, then asks `builder` for the PDF
// bytes for the format the dialog settled on and prints every page of it. True when it
// printed, false when the dialog was cancelled. Errors of the builder are passed on unchanged;
// bytes that are not a PDF, or a printer that cannot start, end in an AppException.
QCoro::Task<bool> printPdfDocument(
    QString jobName, PdfBuilder builder, std::shared_ptr<PrinterSink> sink = nullptr);

} // namespace zavod
