/*
 * Stands in for the user's side of every dialog: a call logs its request in a public list, takes
 * the front answer from the matching queue and completes without opening a window. The three file
 * pickers go through one helper, so they use up one queue and share one log in call order.
 */
#include "support/scripted_dialog_service.h"

#include <QPageSize>

#include <utility>

namespace zavod::test {

namespace {

template <typename T> T nextOr(QQueue<T>& answers, T otherwise)
{
    return answers.isEmpty() ? otherwise : answers.dequeue();
}

} // namespace

QCoro::Task<bool> ScriptedDialogService::confirm(ConfirmRequest request)
{
    confirmRequests.append(std::move(request));
    if (whileConfirming) {
        // Emptied before it runs, so the callback fires for one confirmation and may itself
        // confirm again without recursing. The answer is taken afterwards, so the callback can
        // still queue it.
        std::exchange(whileConfirming, {})();
    }
    co_return nextOr(confirmAnswers, false);
}

QCoro::Task<std::optional<QDate>> ScriptedDialogService::pickDate(DateRequest request)
{
    dateRequests.append(std::move(request));
    // The type is spelled out because the queue and std::nullopt would deduce two different types
    // for T.
    co_return nextOr<std::optional<QDate>>(dateAnswers, std::nullopt);
}

QCoro::Task<std::optional<DateRange>> ScriptedDialogService::pickDateRange(DateRangeRequest request)
{
    dateRangeRequests.append(std::move(request));
    co_return nextOr<std::optional<DateRange>>(dateRangeAnswers, std::nullopt);
}

QCoro::Task<std::optional<QString>> ScriptedDialogService::pickOpenFile(FileRequest request)
{
    co_return nextFile(std::move(request));
}

QCoro::Task<std::optional<QString>> ScriptedDialogService::pickSaveFile(FileRequest request)
{
    co_return nextFile(std::move(request));
}

QCoro::Task<std::optional<QString>> ScriptedDialogService::pickFolder(FileRequest request)
{
    co_return nextFile(std::move(request));
}

std::optional<QString> ScriptedDialogService::nextFile(FileRequest request)
{
    fileRequests.append(std::move(request));
    return nextOr<std::optional<QString>>(fileAnswers, std::nullopt);
}

QCoro::Task<bool> ScriptedDialogService::printPdf(QString jobName, PdfBuilder builder)
{
    printJobs.append(std::move(jobName));
    const bool printed = nextOr(printAnswers, false);
    // A job answered true with an empty builder still returns true but adds no document, so the
    // two print lists need not match by index.
    if (printed && builder) {
        // 2 cm in points: 20 / 25.4 * 72 is about 56.7.
        const qreal margin = 20.0 / 25.4 * 72.0;
        printedDocuments.append(builder(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
            QMarginsF(margin, margin, margin, margin), QPageLayout::Point)));
    }
    co_return printed;
}

} // namespace zavod::test
