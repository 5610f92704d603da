/*
 * Maps stored type and status codes to translated labels, composes the texts of a sold line and
 * derives the credit figures. The static tables hold translation keys, not texts, and trKey runs
 * on each call, so no translated text is kept between calls.
 */
#include "customers/customer_labels.h"

#include "core/formatting.h"
#include "core/money.h"
#include "core/text_normalize.h"
#include "core/translations.h"
#include "customer_accounts/customer.h"
#include "sales/sale_item.h"

#include <QHash>

#include <algorithm>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

// Looks up the translation key of a stored code; a code missing from the table comes back
// untranslated instead of as an empty label.
QString labelOf(const QHash<QString, QString>& keys, const QString& stored)
{
    const auto key = keys.constFind(stored);
    return key == keys.cend() ? stored : trKey(*key);
}

} // namespace

QString transactionTypeLabel(const QString& type)
{
    static const QHash<QString, QString> keys{
        {u"credit_sale"_s, u"customers.txCreditSale"_s},
        {u"payment"_s, u"customers.txPayment"_s},
        {u"return_credit"_s, u"customers.txReturnCredit"_s},
        {u"adjustment"_s, u"customers.txAdjustment"_s},
    };
    return labelOf(keys, type);
}

QString customerSaleStatusLabel(const QString& status)
{
    static const QHash<QString, QString> keys{
        {u"completed"_s, u"customers.saleCompleted"_s},
        {u"returned"_s, u"customers.saleReturned"_s},
        {u"partially_returned"_s, u"customers.salePartialReturn"_s},
        {u"cancelled"_s, u"customers.saleCancelled"_s},
    };
    return labelOf(keys, status);
}

QString historySaleStatusLabel(const QString& status)
{
    static const QHash<QString, QString> keys{
        {u"returned"_s, u"salesHistory.statusReturned"_s},
        {u"partially_returned"_s, u"salesHistory.statusPartlyReturned"_s},
        {u"cancelled"_s, u"salesHistory.statusVoided"_s},
    };
    // "completed" has no entry of its own: it takes the default key, as an unknown or empty status
    // does.
    return trKey(keys.value(status, u"salesHistory.statusCompleted"_s));
}

QString historyLineTitle(const SaleItem& item)
{
    // A missing variant name and an empty one are treated alike, so no dangling dash is printed.
    const QString variant = item.variantName.value_or(QString());
    return variant.isEmpty() ? item.productName : item.productName + u" \u2014 "_s + variant;
}

QString historyLineAddons(const SaleItem& item)
{
    QStringList names;
    for (const LineAddon& addon : item.addons) {
        names << addon.name;
    }
    return names.join(u" \u00B7 "_s);
}

QString historyLineQuantity(const SaleItem& item)
{
    return ltrIsolate(formatGroupedQty(item.qty)) + u" \u00D7 "_s + formatMoney(item.unitPrice);
}

CreditFigures creditFiguresOf(const Customer& customer)
{
    CreditFigures figures;
    figures.balance = customer.creditBalance;
    figures.limit = customer.creditLimit;
    // With a limit of 50000, a balance of 62000 gives -12000 and so 0, while a balance of -3000
    // gives 53000. The explicit qint64 is needed because the literal 0 is an int.
    figures.available = std::max<qint64>(0, customer.creditLimit - customer.creditBalance);
    figures.owes = customer.creditBalance > 0;
    return figures;
}

} // namespace zavod
