/*
 * Collects what is typed into the purchase form in one draft and hands it to the record action on
 * submit. Discount and payment are kept as raw text, and their amounts are worked out from it and
 * capped by the current lines. Line edits change the draft directly and find their line by its
 * key. Edits that alter lines, supplier or amounts emit changed. Choosing variants, confirming and
 * recording are waits, after which the code tests that the form still exists before it goes on.
 */
#include "purchases/purchase_form_state.h"

#include "core/async.h"
#include "core/dialog_service.h"
#include "core/errors.h"
#include "core/money.h"
#include "core/notify.h"
#include "core/service_registry.h"
#include "core/text_normalize.h"
#include "core/translations.h"

#include <QDebug>

#include <cmath>

namespace zavod {

using namespace Qt::StringLiterals;

PurchaseFormState::PurchaseFormState(PurchaseFormActions actions, QObject* parent)
    : QObject(parent)
    , m_actions(std::move(actions))
{
}

// Only stored here, without a signal: the text enters the draft at submit, where an empty one
// becomes none. The notes work the same way.
void PurchaseFormState::setInvoiceText(const QString& text)
{
    m_invoiceText = text;
}

void PurchaseFormState::setNotesText(const QString& text)
{
    m_notesText = text;
}

void PurchaseFormState::setDiscountText(const QString& text)
{
    m_discountText = text;
    recalculate();
}

void PurchaseFormState::setPaymentText(const QString& text)
{
    m_paymentText = text;
    recalculate();
}

void PurchaseFormState::setSupplierId(const std::optional<QString>& supplierId)
{
    if (m_draft.supplierId == supplierId) {
        return;
    }
    m_draft.supplierId = supplierId;
    Q_EMIT changed();
}

void PurchaseFormState::setPaymentMethod(const QString& method)
{
    m_draft.paymentMethod = method.isEmpty() ? u"cash"_s : method;
}

// A product with variants that comes without one first asks which to add; anything else is added
// straight away. The arguments are taken by value because the coroutine still needs them after
// that wait. No choice, an empty choice or a closed form leaves the draft untouched and emits
// nothing.
QCoro::Task<> PurchaseFormState::addPicked(Product product, std::optional<ProductVariant> variant)
{
    QList<std::optional<ProductVariant>> toAdd{variant};
    if (product.hasVariants && !variant) {
        if (!m_actions.chooseVariants || !m_actions.context) {
            co_return;
        }
        QPointer<PurchaseFormState> self(this);
        const std::optional<QList<ProductVariant>> chosen = co_await m_actions.chooseVariants(product);
        if (!stillAlive(self) || m_closed || !chosen || chosen->isEmpty()) {
            co_return;
        }
        toAdd.clear();
        for (const ProductVariant& each : *chosen) {
            toAdd.append(each);
        }
    }
    for (const std::optional<ProductVariant>& each : std::as_const(toAdd)) {
        if (addOrIncrementLine(product, each) == LineAdded::existing) {
            // The revision is filed under the same key that the line's key() returns. It goes up
            // for a line that was already there, even when the limit kept its quantity from
            // rising; a new line gets no entry.
            m_revisions[purchaseLineKey(product.id, each ? std::optional(each->id) : std::nullopt)] += 1;
        }
    }
    Q_EMIT changed();
}

QCoro::Task<> PurchaseFormState::addPickedItem(PurchasePickItem item)
{
    co_await addPicked(std::move(item.product), std::move(item.variant));
}

// Picking the same product and variant again raises the quantity by 1 instead of adding a second
// line, so keys stay unique and the setters below can stop at the first match. An existing line
// keeps its own unit cost, which may have been typed.
PurchaseFormState::LineAdded PurchaseFormState::addOrIncrementLine(
    const Product& product, const std::optional<ProductVariant>& variant)
{
    const qsizetype at
        = findPurchaseLine(m_draft.lines, product.id, variant ? std::optional(variant->id) : std::nullopt);
    if (at >= 0) {
        PurchaseLineDraft& line = m_draft.lines[at];
        if (isPurchaseLineTotalInRange(line.unitCost, line.qty + 1)) {
            line.qty += 1;
        }
        return LineAdded::existing;
    }
    m_draft.lines.append(variant ? PurchaseLineDraft::fromVariant(product, *variant)
                                 : PurchaseLineDraft::fromProduct(product));
    return LineAdded::added;
}

// Text that is no number, 0, a negative number or a quantity that takes the line past its limit
// leaves the last good quantity: after "2.5", typing "0" or "abc" keeps 2.5. The signal is sent in
// each case.
void PurchaseFormState::setLineQtyText(const QString& lineKey, const QString& text)
{
    for (PurchaseLineDraft& line : m_draft.lines) {
        if (line.key() != lineKey) {
            continue;
        }
        bool read = false;
        const double qty = normalizeDigits(text.trimmed()).toDouble(&read);
        if (read && std::isfinite(qty) && qty > 0 && isPurchaseLineTotalInRange(line.unitCost, qty)) {
            line.qty = qty;
        }
        break;
    }
    Q_EMIT changed();
}

void PurchaseFormState::setLineCostText(const QString& lineKey, const QString& text)
{
    for (PurchaseLineDraft& line : m_draft.lines) {
        if (line.key() != lineKey) {
            continue;
        }
        try {
            const qint64 cost = parseMoney(text);
            // The limit applies to cost times quantity, so a cost refused at a large quantity can
            // be accepted at a small one.
            if (isPurchaseLineTotalInRange(cost, line.qty)) {
                line.unitCost = cost;
            }
        } catch (const AppException&) {
            // Empty or unreadable text: the line keeps its last cost.
        }
        break;
    }
    Q_EMIT changed();
}

void PurchaseFormState::removeLine(const QString& lineKey)
{
    m_draft.lines.removeIf([&lineKey](const PurchaseLineDraft& line) { return line.key() == lineKey; });
    // Dropping the revision with the line means the same product added later starts without an old
    // count.
    m_revisions.remove(lineKey);
    Q_EMIT changed();
}

// The order matters: the discount is capped by the subtotal, and the payment by what the discount
// leaves. With a subtotal of 1000, a typed discount of 300 and a typed payment of 900, the payment
// becomes 700. The typed texts are not changed, so a later call with a larger subtotal can give
// the full 900.
void PurchaseFormState::capMoneyFields()
{
    const qint64 subtotal = m_draft.shownTotals().subtotal;
    m_draft.discount = qMin(readMoneyField(m_discountText), subtotal);
    const qint64 due = qMax<qint64>(0, subtotal - m_draft.discount);
    m_draft.paidAmount = qMin(readMoneyField(m_paymentText), due);
}

void PurchaseFormState::recalculate()
{
    capMoneyFields();
    Q_EMIT changed();
}

QCoro::Task<bool> PurchaseFormState::submit()
{
    if (m_busy) {
        co_return false;
    }
    if (m_draft.lines.isEmpty()) {
        notifyError(trKey(u"purchases.notifyTitle"_s), trKey(u"purchases.addAtLeastOneLine"_s));
        co_return false;
    }
    m_draft.invoiceRef = emptyToNull(m_invoiceText);
    m_draft.notes = emptyToNull(m_notesText);
    // Line edits do not cap the money amounts again, so this is done here, before the question and
    // the record use them.
    capMoneyFields();
    QPointer<PurchaseFormState> self(this);
    const qint64 unpaid = m_draft.shownTotals().unpaidRemainder;
    // Only an unpaid rest with no supplier to owe it to needs a yes. A total of 700 with 500 paid
    // asks about 200; a fully paid purchase goes straight on.
    if (unpaid > 0 && !m_draft.supplierId) {
        const bool confirmed = co_await confirmWalkIn(unpaid);
        if (!stillAlive(self) || !confirmed || m_closed) {
            co_return false;
        }
    }
    if (!m_actions.context || !m_actions.record) {
        co_return false;
    }
    // Set before the wait on the record, so a second submit meanwhile returns false instead of
    // recording twice.
    m_busy = true;
    Q_EMIT changed();
    std::optional<Purchase> recorded;
    try {
        recorded = co_await m_actions.record(m_draft);
    } catch (...) {
        // The record reports its own failures; one that escapes still must not leave the form
        // stuck busy.
        if (stillAlive(self)) {
            m_busy = false;
            Q_EMIT changed();
        }
        throw;
    }
    if (!stillAlive(self)) {
        co_return false;
    }
    m_busy = false;
    Q_EMIT changed();
    // The draft is not cleared on either outcome, so after a failure the same entries can be
    // submitted again.
    co_return recorded.has_value();
}

// With no way to ask, the answer counts as a no, and submit stops before recording.
QCoro::Task<bool> PurchaseFormState::confirmWalkIn(qint64 unpaid)
{
    DialogService* dialogs = services().find<DialogService>();
    if (!dialogs) {
        qWarning()
            << "PurchaseFormState: no dialog service to ask about a walk-in purchase; nothing recorded";
        co_return false;
    }
    co_return co_await dialogs->confirm(ConfirmRequest{trKey(u"purchases.noSupplierTitle"_s),
        trKey(u"purchases.noSupplierMessage"_s, {{u"amount"_s, formatMoney(unpaid)}}),
        trKey(u"purchases.recordAnyway"_s), std::nullopt, false});
}

} // namespace zavod
