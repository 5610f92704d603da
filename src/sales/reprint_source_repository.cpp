/*
 * Collects what a reprinted receipt needs and leaves building the receipt to the caller. The sale
 * read and the return read both begin with one shared step for store, cashier and customer, then
 * add the lines of their own record. Names that cannot be found fall back or stay empty instead of
 * failing the reprint. The async forms hand their arguments to a database job that calls the
 * matching static form, so all reads of one reprint use the same connection.
 */
#include "sales/reprint_source_repository.h"

#include "customer_accounts/customer_repository.h"
#include "data/connection.h"
#include "data/database_service.h"
#include "data/settings_repository.h"
#include "sales/return_repository.h"
#include "sales/sale_repository.h"
#include "users/user_repository.h"

#include <QHash>

#include <algorithm>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

// A missing key and a blank value both give none, so the receipt needs a single test to leave the
// line out.
std::optional<QString> trimmedSetting(const QHash<QString, QString>& settings, const QString& key)
{
    const auto found = settings.constFind(key);
    if (found == settings.constEnd() || found->trimmed().isEmpty()) {
        return std::nullopt;
    }
    return found->trimmed();
}

// Store details, cashier and customer: the part both receipts share.
ReprintSource readCommon(Connection& c, const QString& userId, const std::optional<QString>& customerId,
    const QList<CashierOption>& cashiers)
{
    ReprintSource source;
    const QHash<QString, QString> settings = SettingsRepository::getAll(c);
    // Unlike address and phone, the name is neither trimmed nor dropped when blank: none means
    // only that the key is absent.
    if (const auto name = settings.constFind(u"store_name"_s); name != settings.constEnd()) {
        source.storeName = *name;
    }
    source.storeAddress = trimmedSetting(settings, u"store_address"_s);
    source.storePhone = trimmedSetting(settings, u"store_phone"_s);

    // The options the caller already holds are searched first, so the user is looked up in the
    // database only on a miss.
    const auto known = std::find_if(cashiers.cbegin(), cashiers.cend(),
        [&userId](const CashierOption& option) { return option.userId == userId; });
    if (known != cashiers.cend()) {
        source.cashierName = known->fullName;
    } else if (const auto user = UserRepository::findById(c, userId)) {
        source.cashierName = user->fullName;
    } else {
        source.cashierName = userId;
    }
    if (customerId) {
        if (const auto customer = CustomerRepository::getById(c, *customerId)) {
            source.customerName = customer->name;
        }
    }
    return source;
}

} // namespace

ReprintSource ReprintSourceRepository::readSale(Connection& c, const Sale& sale,
    const std::optional<ShownSale>& shown, const QList<CashierOption>& cashiers)
{
    ReprintSource source = readCommon(c, sale.userId, sale.customerId, cashiers);
    // The id must match: the panel may show another sale, whose lines would otherwise end up on
    // this receipt.
    if (shown && shown->saleId == sale.id) {
        source.saleItems = shown->items;
        source.payments = shown->payments;
    } else {
        source.saleItems = SaleRepository::itemsOfSale(c, sale.id);
        source.payments = SaleRepository::paymentsOfSale(c, sale.id);
    }
    return source;
}

ReprintSource ReprintSourceRepository::readReturn(
    Connection& c, const SaleReturn& ret, const QList<CashierOption>& cashiers)
{
    ReprintSource source = readCommon(c, ret.userId, ret.customerId, cashiers);
    if (const auto sale = SaleRepository::getById(c, ret.saleId)) {
        source.originalInvoiceNo = sale->invoiceNo;
    }
    source.returnItems = ReturnRepository::itemsOfReturn(c, ret.id);
    source.saleItems = SaleRepository::itemsOfSale(c, ret.saleId);
    return source;
}

QCoro::Task<ReprintSource> ReprintSourceRepository::readSale(
    Sale sale, std::optional<ShownSale> shown, QList<CashierOption> cashiers) const
{
    // The lambda owns its arguments, so they stay valid on the database thread while this
    // coroutine is suspended.
    co_return co_await db().run(
        [sale = std::move(sale), shown = std::move(shown), cashiers = std::move(cashiers)](
            Connection& c) { return readSale(c, sale, shown, cashiers); });
}

QCoro::Task<ReprintSource> ReprintSourceRepository::readReturn(
    SaleReturn ret, QList<CashierOption> cashiers) const
{
    co_return co_await db().run([ret = std::move(ret), cashiers = std::move(cashiers)](
                                    Connection& c) { return readReturn(c, ret, cashiers); });
}

} // namespace zavod
