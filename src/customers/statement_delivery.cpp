/*
 * Takes the bytes of a finished statement to a file or a printer by way of the registered dialog
 * service, with names made from the customer's name. A success notice appears only once the file
 * is written or the dialog reports that it printed. Failures are thrown to the caller, not
 * reported here.
 */
#include "customers/statement_delivery.h"

#include "core/dialog_service.h"
#include "core/errors.h"
#include "core/notify.h"
#include "core/service_registry.h"
#include "core/translations.h"
#include "customer_accounts/customer.h"
#include "customers/statement_names.h"

#include <QDebug>

#include <stdexcept>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

// A missing service throws, so the caller sees a failure; a cancelled dialog just ends the task.
DialogService& dialogs()
{
    DialogService* found = services().find<DialogService>();
    if (!found) {
        throw std::logic_error("no dialog service to ask where the statement goes");
    }
    return *found;
}

QString statementTitle()
{
    return trKey(u"customers.statementTitle"_s);
}

} // namespace

QCoro::Task<> saveCustomerStatement(QByteArray pdf, Customer customer, QDateTime made)
{
    FileRequest request;
    request.title = trKey(u"customers.saveStatementDialog"_s);
    request.suggestedName = statementFileName(customer.name, made);
    request.filter = u"PDF (*.pdf)"_s;
    const std::optional<QString> path = co_await dialogs().pickSaveFile(std::move(request));
    if (!path || path->isEmpty()) {
        co_return;
    }
    // A failed write throws here, before the notice can claim success.
    writeFileAtomically(*path, pdf);
    notifySuccess(statementTitle(), trKey(u"customers.savedToPath"_s, {{u"path"_s, *path}}));
}

QCoro::Task<> printCustomerStatement(QByteArray pdf, Customer customer)
{
    // The statement is laid out once; whatever page format the dialog settles on gets those bytes.
    const bool printed = co_await dialogs().printPdf(
        statementJobName(customer.name), [pdf](const QPageLayout&) { return pdf; });
    if (printed) {
        notifySuccess(statementTitle(), trKey(u"customers.sentToPrinter"_s));
    }
}

} // namespace zavod
