/*
 * Keeps the choices made in an open return dialog and derives the refunds from them. The
 * constructor turns the sale's items into drafts, and both typed and stepped quantities pass
 * through one bounded setter, so a draft cannot take back more than its line has left. Totals and
 * the submit state are computed from the drafts on each call, so nothing has to be refreshed after
 * a change.
 */
#include "sales/return_dialog_state.h"

#include "sales/sale_detail_actions.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace zavod {

using namespace Qt::StringLiterals;

ReturnDialogState::ReturnDialogState(
    Sale sale, const QList<SaleItem>& items, const QHash<QString, qint64>& refunded)
    : m_sale(std::move(sale))
{
    for (const SaleItem& item : items) {
        // Skipped items leave no gap: an index into the drafts is not the item's position in the
        // sale.
        if (!hasQuantityLeft(item)) {
            continue;
        }
        ReturnLineDraft line;
        line.item = item;
        if (const auto found = refunded.constFind(item.id); found != refunded.constEnd()) {
            line.refundedBefore = *found;
        }
        m_lines.append(line);
    }
}

double ReturnDialogState::remaining(int index) const
{
    const SaleItem& item = m_lines.at(index).item;
    // Never negative, because std::clamp in setQty needs an upper bound that is not below 0.
    return std::max(0.0, item.qty - item.returnedQty);
}

void ReturnDialogState::setQty(int index, double qty)
{
    // NaN never reaches a line: it would pass every comparison below as false.
    const double wanted = std::isfinite(qty) ? qty : 0.0;
    m_lines[index].qty = std::clamp(wanted, 0.0, remaining(index));
}

void ReturnDialogState::stepQty(int index, int direction)
{
    // With 2.5 left, a step up from 2 gives 2.5 and a step down from 0.5 gives 0. A direction of 0
    // counts as up.
    setQty(index, m_lines.at(index).qty + (direction < 0 ? -1.0 : 1.0));
}

bool ReturnDialogState::canChangeRestock(int index) const
{
    return m_lines.at(index).qty > kReturnQtyTolerance;
}

bool ReturnDialogState::setRestock(int index, bool restock)
{
    if (!canChangeRestock(index)) {
        return false;
    }
    m_lines[index].restock = restock;
    return true;
}

qint64 ReturnDialogState::refund(int index) const
{
    return m_lines.at(index).refundAmount();
}

qint64 ReturnDialogState::totalRefund() const
{
    return std::accumulate(m_lines.begin(), m_lines.end(), qint64{0},
        [](qint64 sum, const ReturnLineDraft& line) { return sum + line.refundAmount(); });
}

bool ReturnDialogState::hasChosenLines() const
{
    return std::any_of(m_lines.begin(), m_lines.end(),
        [](const ReturnLineDraft& line) { return line.qty > kReturnQtyTolerance; });
}

bool ReturnDialogState::setRefundMethod(const QString& method)
{
    if (method == kCash || (method == kCredit && creditAvailable())) {
        m_refundMethod = method;
        return true;
    }
    return false;
}

std::optional<double> parseReturnQty(const QString& text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

QString returnQtyText(double qty)
{
    // The size limit keeps the cast to qint64 within its range.
    if (qty == std::floor(qty) && std::abs(qty) < 1e15) {
        return QString::number(static_cast<qint64>(qty));
    }
    return QString::number(qty, 'f', 3);
}

} // namespace zavod
