#pragma once

#include <QByteArray>
#include <QDate>
#include <QPageLayout>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace zavod {

struct ConfirmRequest {
    QString title;
    QString message;
    QString confirmLabel;
    std::optional<QString> cancelLabel; // default: the translation of "core.action.cancel"
    bool danger = false;
};

struct DateRequest {
    QDate first;
    QDate initial;
    QDate last;
    QString helpText;
};

// A span of calendar days, both ends included.
struct DateRange {
    QDate start;
    QDate end;
    friend bool operator==(const DateRange&, const DateRange&) = default;
};

struct DateRangeRequest {
    QDate first;
    DateRange initial; // may be empty (invalid dates): nothing is marked at first
    QDate last;
    QString helpText;
};

struct FileRequest {
    QString title;
    QString suggestedName; // save dialogs only
    QString filter; // for example "Spreadsheets (*.xlsx)"
    QString directory; // where the dialog starts; its own default when empty
};

// Builds the PDF bytes for the page layout that the print dialog uses.
using PdfBuilder = std::function<QByteArray(const QPageLayout&)>;

// Questions a controller asks the user. `zavod_ui` registers the real dialogs under this type;
// tests register a fake that answers from a script. Every call resolves on the UI thread.
class DialogService {
public:
    virtual ~DialogService() = default;

    // True only when the confirm button was pressed.
    virtual QCoro::Task<bool> confirm(ConfirmRequest request) = 0;
    // The chosen calendar day, or nothing when cancelled.
    virtual QCoro::Task<std::optional<QDate>> pickDate(DateRequest request) = 0;
    // The chosen span of days, or nothing when cancelled.
    virtual QCoro::Task<std::optional<DateRange>> pickDateRange(DateRangeRequest request) = 0;
    virtual QCoro::Task<std::optional<QString>> pickOpenFile(FileRequest request) = 0;
    virtual QCoro::Task<std::optional<QString>> pickSaveFile(FileRequest request) = 0;
    virtual QCoro::Task<std::optional<QString>> pickFolder(FileRequest request) = 0;
    // Hands a PDF to the system print dialog on A4 with 2 cm margins; true when it printed.
    virtual QCoro::Task<bool> printPdf(QString jobName, PdfBuilder builder) = 0;
    // Closes the topmost dialog (or pushed route) without a result, as its cancel button does.
    virtual void closeTopDialog() = 0;
};

// `DialogService::closeTopDialog` of the registered service; nothing to close without one.
void closeDialog();

} // namespace zavod
