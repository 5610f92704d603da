#pragma once

#include "core/dialog_service.h"

#include <functional>
#include <memory>

class QWidget;

namespace zavod {

class PrinterSink;

// The real dialogs behind `DialogService`, opened over the window that `parent` returns (the
// active window by default). Registered by start-up so that controllers can ask the user.
class QtDialogService final : public DialogService {
public:
    explicit QtDialogService(
        std::function<QWidget*()> parent = {}, std::shared_ptr<PrinterSink> printer = {});

    QCoro::Task<bool> confirm(ConfirmRequest request) override;
    QCoro::Task<std::optional<QDate>> pickDate(DateRequest request) override;
    QCoro::Task<std::optional<DateRange>> pickDateRange(DateRangeRequest request) override;
    QCoro::Task<std::optional<QString>> pickOpenFile(FileRequest request) override;
    QCoro::Task<std::optional<QString>> pickSaveFile(FileRequest request) override;
    QCoro::Task<std::optional<QString>> pickFolder(FileRequest request) override;
    QCoro::Task<bool> printPdf(QString jobName, PdfBuilder builder) override;
    void closeTopDialog() override;

private:
    std::function<QWidget*()> m_parent;
    std::shared_ptr<PrinterSink> m_printer;
};

} // namespace zavod
