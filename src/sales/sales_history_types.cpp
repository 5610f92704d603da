/*
 * Turns the tabs, stored sale statuses and payment methods of the sales history into text.
 */
#include "sales/sales_history_types.h"

#include "core/translations.h"

#include <initializer_list>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

struct LabelKey {
    QString value;
    QString key;
};

// Compares exactly, case included, and translates only the matching key at the time of the call.
// With the status table, "returned" gives the text of salesHistory.statusReturned, while "on_hold"
// matches nothing and comes back as "on_hold".
QString labelOf(const QString& value, std::initializer_list<LabelKey> labels)
{
    for (const LabelKey& label : labels) {
        if (label.value == value) {
            return trKey(label.key);
        }
    }
    return value;
}

} // namespace

QString salesHistoryTabName(SalesHistoryTab tab)
{
    switch (tab) {
    case SalesHistoryTab::invoices:
        return u"SalesHistoryTab.invoices"_s;
    case SalesHistoryTab::returns:
        return u"SalesHistoryTab.returns"_s;
    }
    // Reached only for a value outside the enumerators. The switch has no default, so a compiler
    // can warn when a new tab is not handled.
    return {};
}

QString saleStatusLabel(const QString& status)
{
    return labelOf(status,
        {
            {u"completed"_s, u"salesHistory.statusCompleted"_s},
            {u"returned"_s, u"salesHistory.statusReturned"_s},
            {u"partially_returned"_s, u"salesHistory.statusPartlyReturned"_s},
            {u"cancelled"_s, u"salesHistory.statusVoided"_s},
        });
}

QString salesHistoryMethodLabel(const QString& method)
{
    return labelOf(method,
        {
            {u"cash"_s, u"salesHistory.methodCash"_s},
            {u"card"_s, u"salesHistory.methodCard"_s},
            {u"credit"_s, u"salesHistory.methodCredit"_s},
            {u"other"_s, u"salesHistory.methodOther"_s},
        });
}

} // namespace zavod
