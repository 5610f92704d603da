#pragma once

#include "reports/sales_stats.h"

#include <QColor>
#include <QList>
#include <QString>

namespace zavod {

// One section of the payments doughnut and its legend entry.
struct PaymentShare {
    QString method;
    qint64 amount = 0;
    QString label; // the method's name on screen
    QColor color;
    QString sectionText; // "95%" inside the section, empty for a section under 8 %
    QString legendShare; // "95%", or "—" when the total is 0
};

// The methods that took more than nothing, largest first, with their share of their sum.
struct PaymentMix {
    QList<PaymentShare> entries;
    qint64 total = 0;
};
PaymentMix paymentMix(const PaymentTotals& payments);

// "Cash", "Card", "Credit", "Other" in the interface language; "Unknown" for an empty method;
// any other method with its first letter upper-cased.
QString dashboardPaymentLabel(const QString& method);
QColor dashboardPaymentColor(const QString& method);

} // namespace zavod
