/*
 * Turns payment totals into the sections and legend of the doughnut, and gives each method its
 * label and colour. Positive amounts are collected and summed first, since every share needs the
 * finished sum.
 */
#include "dashboard/payment_shares.h"

#include "core/translations.h"

#include <algorithm>
#include <cmath>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

constexpr double kLabelledShare = 0.08;

QString percentText(qint64 amount, qint64 total)
{
    return QString::number(std::llround(static_cast<double>(amount) / static_cast<double>(total) * 100))
        + u'%';
}

} // namespace

PaymentMix paymentMix(const PaymentTotals& payments)
{
    PaymentMix mix;
    for (const PaymentTotal& payment : payments) {
        // A method that refunds brought to zero or below cannot be drawn as a section. It is left
        // out of the sum too, so the total can exceed the net takings.
        if (payment.amount > 0) {
            mix.entries.append({payment.method, payment.amount, dashboardPaymentLabel(payment.method),
                dashboardPaymentColor(payment.method), {}, {}});
            mix.total += payment.amount;
        }
    }
    // Stable, so methods with equal amounts keep the order of the totals passed in.
    std::stable_sort(mix.entries.begin(), mix.entries.end(),
        [](const PaymentShare& a, const PaymentShare& b) { return a.amount > b.amount; });
    for (PaymentShare& entry : mix.entries) {
        if (mix.total <= 0) {
            entry.legendShare = u"\u2014"_s;
            continue;
        }
        // Each share is rounded on its own, so the legend need not add up to 100: three equal
        // amounts show 33% each.
        entry.legendShare = percentText(entry.amount, mix.total);
        // The exact share is compared, not the rounded one: 76 of 1000 reads "8%" in the legend
        // but gets no text in its section.
        if (static_cast<double>(entry.amount) / static_cast<double>(mix.total) >= kLabelledShare) {
            entry.sectionText = entry.legendShare;
        }
    }
    return mix;
}

QString dashboardPaymentLabel(const QString& method)
{
    if (method == u"cash" || method == u"card" || method == u"credit" || method == u"other") {
        // The method becomes part of the translation key, so only the names tested above may reach
        // this line.
        return trKey(u"dashboard.payments."_s + method);
    }
    if (method.isEmpty()) {
        return trKey(u"dashboard.payments.unknown"_s);
    }
    return method.left(1).toUpper() + method.mid(1);
}

QColor dashboardPaymentColor(const QString& method)
{
    if (method == u"cash") {
        return QColor(0x2E, 0x7D, 0x32);
    }
    if (method == u"card") {
        return QColor(0xE0, 0x24, 0x2A);
    }
    if (method == u"credit") {
        return QColor(0xEF, 0x6C, 0x00);
    }
    if (method == u"other") {
        return QColor(0x6A, 0x1B, 0x9A);
    }
    // Shared by the empty method and every unlisted one, so several such sections look alike.
    return QColor(0x71, 0x71, 0x7A);
}

} // namespace zavod
