#pragma once

#include "core/dialog_service.h"

#include <QList>
#include <QQueue>

#include <functional>
#include <optional>

namespace zavod::test {

// A DialogService that answers from a script and records what it was asked. Each question takes
// the next scripted answer of its kind; with none left it answers as a cancelled dialog would
// (false, nothing). Register it with `services().registerPermanent(...)` in a test.
class ScriptedDialogService final : public DialogService {
public:
    QCoro::Task<bool> confirm(ConfirmRequest request) override;
    QCoro::Task<std::optional<QDate>> pickDate(DateRequest request) override;
    QCoro::Task<std::optional<DateRange>> pickDateRange(DateRangeRequest request) override;
    QCoro::Task<std::optional<QString>> pickOpenFile(FileRequest request) override;
    QCoro::Task<std::optional<QString>> pickSaveFile(FileRequest request) override;
    QCoro::Task<std::optional<QString>> pickFolder(FileRequest request) override;
    QCoro::Task<bool> printPdf(QString jobName, PdfBuilder builder) override;
    void closeTopDialog() override { ++closeTopDialogCalls; }

    // Scripted answers, taken front first.
    QQueue<bool> confirmAnswers;
    QQueue<std::optional<QDate>> dateAnswers;
    QQueue<std::optional<DateRange>> dateRangeAnswers;
    QQueue<std::optional<QString>> fileAnswers; // open, save and folder share one queue
    QQueue<bool> printAnswers;
    // Runs while a confirmation is open, before it is answered: what the user does meanwhile.
    std::function<void()> whileConfirming;

    // What was asked, in order.
    QList<ConfirmRequest> confirmRequests;
    QList<DateRequest> dateRequests;
    QList<DateRangeRequest> dateRangeRequests;
    QList<FileRequest> fileRequests;
    QList<QString> printJobs;
    // The bytes the builder gave for each job the script let print (A4 with 2 cm margins).
    QList<QByteArray> printedDocuments;
    int closeTopDialogCalls = 0;

private:
    std::optional<QString> nextFile(FileRequest request);
};

} // namespace zavod::test
