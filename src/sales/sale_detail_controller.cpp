/*
 * Loads the detail of one sale into observable properties and runs the reprints, returns and voids
 * started from it. openSaleDetail shows the passed record, then loadSaleDetail reads the rest step
 * by step and checks after each wait whether it is still the newest load. m_detailLoads and
 * m_refundLoads number the loads separately, so the refund totals can be refreshed on their own.
 * processReturn and voidSale check their input, then the permission, then write through the
 * source. They leave the shown detail as it is, so a caller that wants the new state has to load
 * it again.
 */
#include "sales/sale_detail_controller.h"

#include "core/async.h"
#include "core/clock.h"
#include "core/formatting.h"
#include "core/guard.h"
#include "core/money.h"
#include "core/notify.h"
#include "core/page_summary.h"
#include "core/translations.h"
#include "sales/sale_detail_actions.h"
#include "sales/sales_history_source.h"
#include "users/controller_session.h"
#include "users/permission.h"
#include "users/session_service.h"

#include <QPointer>

#include <algorithm>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

// Inside the guard, right before the write: the dialog may have stayed open across a sign-out
// or a change of role.
void requireSessionPermission(Permission permission)
{
    const SessionService* session = findSessionService();
    // Without a session there is nobody whose rights could be checked, which counts as a refusal.
    if (!session) {
        throw PermissionDeniedException(permissionName(permission));
    }
    session->requirePermission(permission);
}

// The return is booked in the shift that is open now, not when the dialog opened: the refund
// comes out of that drawer.
QCoro::Task<SaleReturn> storeReturn(std::shared_ptr<SalesHistorySource> source, QList<SaleReturnItem> items,
    SaleReturn ret, std::optional<QString> userId)
{
    // Without a user or an open shift the return is still stored, with shiftId as the caller left
    // it.
    if (userId) {
        const std::optional<Shift> shift = co_await source->openShiftOf(*userId);
        if (shift) {
            ret.shiftId = shift->id;
        }
    }
    co_return co_await source->returns().createReturn(std::move(items), std::move(ret));
}

} // namespace

// m_reprints is built from m_source because the parameter has been moved from by then. This relies
// on m_source being declared before m_reprints in the class.
SaleDetailController::SaleDetailController(std::shared_ptr<SalesHistorySource> source,
    const QProperty<QList<CashierOption>>& cashierOptions, QObject* parent)
    : QObject(parent)
    , m_source(std::move(source))
    , m_cashierOptions(cashierOptions)
    , m_reprints(m_source->sales().db())
{
    bindSignedInUser(currentUser);
    bindPermission(canProcessReturn, Permission::processReturn);
    bindPermission(canVoidSale, Permission::voidSale);
}

SaleDetailController::~SaleDetailController() = default;

void SaleDetailController::close()
{
    // Only the tickets of running loads expire here. The shown values stay, unlike in clearDetail,
    // and loadingDetail is left to the loads that raised it.
    m_detailLoads.invalidate();
    m_refundLoads.invalidate();
}

QCoro::Task<> SaleDetailController::openSaleDetail(Sale sale)
{
    // Copied first, since sale is moved from below while the id is still needed for the load.
    const QString id = sale.id;
    // Opening the same sale again keeps its lines visible while they are read anew.
    if (!openSale.value() || openSale.value()->id != id) {
        // Under the loading veil the panel shows this record, not another sale's lines.
        clearDetail();
    }
    // Has to come after clearDetail, which empties openSale.
    openSale = std::move(sale);
    const LoadTicket busy = m_detailBusy.begin();
    co_await guard(
        this, [this, id] { return loadSaleDetail(id); }, trKey(u"salesHistory.errInvoice"_s));
}

QCoro::Task<> SaleDetailController::loadSaleDetail(QString saleId)
{
    // The controller may be destroyed during any co_await, so each wait is followed by a check
    // before a member is touched. The local copy of the source keeps that object alive for the
    // remaining reads.
    QPointer<SaleDetailController> self(this);
    const std::shared_ptr<SalesHistorySource> source = m_source;
    const LoadTicket ticket = m_detailLoads.begin();
    // Life is tested before the ticket, so the ticket is not asked once the controller is gone.
    const auto current = [&] { return stillAlive(self) && ticket.isCurrent(); };

    const std::optional<Sale> sale = co_await source->saleById(saleId);
    if (!current()) {
        co_return;
    }
    if (!sale) {
        clearDetail();
        co_return;
    }
    // The record passed to openSaleDetail may be older than the stored one, so the fresh one
    // replaces it.
    openSale = sale;
    const QList<SaleItem> items = co_await source->itemsOfSale(saleId);
    if (!current()) {
        co_return;
    }
    const QList<SalePayment> payments = co_await source->paymentsOfSale(saleId);
    if (!current()) {
        co_return;
    }
    const PagedResult<SaleReturn> saleReturns
        = co_await source->listReturns(kDetailReturns, 1, saleId, std::nullopt, std::nullopt);
    if (!current()) {
        co_return;
    }
    // The three lists are set together after the last of their reads, with no wait in between, so
    // lines of one load do not stand beside payments of another.
    detailItems = items;
    detailPayments = payments;
    detailReturns = saleReturns.items;

    // A loadRefundedByLine started during this wait takes a newer ticket. Its totals then win and
    // only the assignment below is skipped, while the rest of the detail goes on loading.
    const LoadTicket refundTicket = m_refundLoads.begin();
    const QHash<QString, qint64> refunded = co_await refundedAmounts(saleId);
    if (!current()) {
        co_return;
    }
    if (refundTicket.isCurrent()) {
        m_refundedByLine = refunded;
    }

    std::optional<Customer> customer;
    if (sale->customerId) {
        customer = co_await source->customerById(*sale->customerId);
        if (!current()) {
            co_return;
        }
    }
    // Assigned even when empty, so that a customer shown before does not stay on a sale without
    // one.
    detailCustomer = customer;

    // The user id stands in as the name when neither the options nor the stored users know the
    // cashier.
    QString cashierName = sale->userId;
    const QList<CashierOption> options = m_cashierOptions.value();
    const auto option = std::find_if(options.begin(), options.end(),
        [&](const CashierOption& candidate) { return candidate.userId == sale->userId; });
    if (option != options.end()) {
        cashierName = option->fullName;
    } else {
        // Deactivated users are no cashier option but keep their name here.
        const std::optional<User> user = co_await source->userById(sale->userId);
        if (!current()) {
            co_return;
        }
        if (user) {
            cashierName = user->fullName;
        }
    }
    detailCashierName = cashierName;
}

QCoro::Task<> SaleDetailController::loadRefundedByLine(QString saleId)
{
    // Leaves m_detailLoads alone, so a detail load under way continues. saleId is not compared
    // with openSale: switching to another sale goes through clearDetail, which makes this ticket
    // expire.
    QPointer<SaleDetailController> self(this);
    const LoadTicket ticket = m_refundLoads.begin();
    const QHash<QString, qint64> refunded = co_await refundedAmounts(saleId);
    if (stillAlive(self) && ticket.isCurrent()) {
        m_refundedByLine = refunded;
    }
}

QCoro::Task<QHash<QString, qint64>> SaleDetailController::refundedAmounts(QString saleId)
{
    // Nothing of the controller is used after this copy, so the reads can finish even when it is
    // gone. The callers check that before they store the result.
    const std::shared_ptr<SalesHistorySource> source = m_source;
    QHash<QString, qint64> refunded;
    // Reads every page, unlike the detail list, which stops at kDetailReturns. 120 returns at 50 a
    // page take pages 1 to 3; with no returns the loop ends after page 1.
    for (int page = 1;; ++page) {
        const PagedResult<SaleReturn> saleReturns
            = co_await source->listReturns(kReturnPageSize, page, saleId, std::nullopt, std::nullopt);
        for (const SaleReturn& saleReturn : saleReturns.items) {
            const QList<SaleReturnItem> lines = co_await source->itemsOfReturn(saleReturn.id);
            for (const SaleReturnItem& line : lines) {
                // A missing key starts at 0, so refunds of one line from several returns add up:
                // 500 and then 250 give 750.
                refunded[line.saleItemId] += line.lineTotal;
            }
        }
        if (page >= summarizePage(saleReturns.total, page, kReturnPageSize).pageCount) {
            break;
        }
    }
    co_return refunded;
}

void SaleDetailController::clearDetail()
{
    // A detail load still under way must not open the panel again.
    m_detailLoads.invalidate();
    m_refundLoads.invalidate();
    openSale = std::nullopt;
    detailItems = QList<SaleItem>();
    detailPayments = QList<SalePayment>();
    detailReturns = QList<SaleReturn>();
    detailCustomer = std::nullopt;
    detailCashierName = QString();
    m_refundedByLine.clear();
}

QCoro::Task<> SaleDetailController::reprintSale(Sale sale)
{
    std::optional<ShownSale> shown;
    // The matching id alone is not enough: during a load openSale is already set while the lists
    // may still be empty or out of date.
    if (openSale.value() && openSale.value()->id == sale.id && !loadingDetail.value()) {
        shown = ShownSale{sale.id, detailItems.value(), detailPayments.value()};
    }
    co_await m_reprints.reprintSale(std::move(sale), std::move(shown), m_cashierOptions.value());
}

QCoro::Task<> SaleDetailController::reprintReturn(SaleReturn ret)
{
    co_await m_reprints.reprintReturn(std::move(ret), m_cashierOptions.value());
}

QCoro::Task<bool> SaleDetailController::processReturn(
    QList<ReturnLineDraft> lines, QString reason, QString refundMethod, Sale sale)
{
    const QString title = trKey(u"salesHistory.notifyReturnTitle"_s);
    QList<ReturnLineDraft> chosen;
    for (const ReturnLineDraft& line : lines) {
        // The dialog may pass lines with nothing to take back; these must not become return items.
        if (line.qty > kReturnQtyTolerance) {
            chosen.append(line);
        }
    }
    if (chosen.isEmpty()) {
        notifyError(title, trKey(u"salesHistory.notifySelectLineToReturn"_s));
        co_return false;
    }
    if (refundMethod == u"credit"_s && !sale.customerId) {
        notifyError(title, trKey(u"salesHistory.notifyCreditRefundNeedsCustomer"_s));
        co_return false;
    }

    // One time for the return and all its lines.
    const QDateTime now = Clock::current().now().toUTC();
    SaleReturn ret;
    ret.id = newId();
    ret.saleId = sale.id;
    ret.customerId = sale.customerId;
    // This reference points into the property, so it is used only before the first co_await; a
    // sign-out during the wait could change what it refers to.
    const std::optional<User>& user = currentUser.value();
    ret.userId = user ? user->id : sale.userId;
    ret.refundMethod = refundMethod;
    for (const ReturnLineDraft& line : chosen) {
        // The items below take their lineTotal from the same refundAmount, so the total equals the
        // sum of the stored lines: 300 and 450 give 750.
        ret.total += line.refundAmount();
    }
    ret.subtotal = ret.total;
    ret.taxAmount = 0;
    const QString trimmed = reason.trimmed();
    if (!trimmed.isEmpty()) {
        ret.reason = trimmed;
    }
    ret.createdAt = now;

    QList<SaleReturnItem> items;
    for (const ReturnLineDraft& line : chosen) {
        SaleReturnItem item;
        item.id = newId();
        // The id is made here rather than at the insert, so the lines can refer to the return
        // before it is stored.
        item.returnId = ret.id;
        item.saleItemId = line.item.id;
        item.productId = line.item.productId;
        item.qty = line.qty;
        item.unitPrice = line.item.unitPrice;
        item.lineTotal = line.refundAmount();
        item.restock = line.restock;
        item.createdAt = now;
        item.variantId = line.item.variantId;
        items.append(item);
    }

    QPointer<SaleDetailController> self(this);
    // Kept apart from ret.userId, which may fall back to the sale's cashier. Only a signed-in
    // user's shift is looked up, not that cashier's.
    std::optional<QString> userId;
    if (user) {
        userId = user->id;
    }
    // Captures copies and not this, so the write does not depend on the controller staying alive.
    // The permission check runs inside the guard, where its exception is handled like a failed
    // write.
    auto write = [source = m_source, items, ret, userId] {
        requireSessionPermission(Permission::processReturn);
        return storeReturn(source, items, ret, userId);
    };
    const std::optional<SaleReturn> stored
        = co_await guard(this, std::move(write), trKey(u"salesHistory.errProcessReturn"_s));
    if (!stillAlive(self) || !stored) {
        co_return false;
    }
    // The number comes from the stored record, as none was set on ret here.
    notifySuccess(title,
        trKey(u"salesHistory.notifyReturnProcessed"_s,
            {{u"returnNo"_s, stored->returnNo}, {u"amount"_s, formatMoney(stored->total)}}));
    co_return true;
}

QCoro::Task<bool> SaleDetailController::voidSale(Sale sale, QString reason)
{
    const QString title = trKey(u"salesHistory.notifyVoidTitle"_s);
    const QString trimmed = reason.trimmed();
    // A reason of blanks only counts as empty, and the refusal names the reason field.
    if (trimmed.isEmpty()) {
        notifyRefusal(title, trKey(u"salesHistory.notifyVoidReasonRequired"_s), u"reason"_s);
        co_return false;
    }
    QPointer<SaleDetailController> self(this);
    auto write = [source = m_source, id = sale.id, trimmed] {
        requireSessionPermission(Permission::voidSale);
        return source->sales().voidSale(id, trimmed);
    };
    // Returns and an earlier void are not looked at here; the only checks made in this method are
    // the reason and the permission.
    const std::optional<Sale> voided = co_await guard(this, write, trKey(u"salesHistory.errVoidSale"_s));
    if (!stillAlive(self) || !voided) {
        co_return false;
    }
    notifySuccess(title, trKey(u"salesHistory.notifyInvoiceVoided"_s, {{u"invoice"_s, sale.invoiceNo}}));
    co_return true;
}

} // namespace zavod
