#pragma once

#include "products/product.h"
#include "products/variant.h"
#include "purchases/purchase.h"
#include "purchases/purchase_draft.h"
#include "purchases/purchases_controller.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace zavod {

// What an open purchase form does beyond itself: record the draft, and ask which variants of a
// product to add. Called only while `context` (the screen's controller) lives.
struct PurchaseFormActions {
    // The stored purchase, or none when it was refused or failed (the reason already shown).
    using Record = std::function<QCoro::Task<std::optional<Purchase>>(PurchaseDraft draft)>;
    // The variants chosen, in the order to add them; none or empty when nothing was chosen.
    using ChooseVariants = std::function<QCoro::Task<std::optional<QList<ProductVariant>>>(Product product)>;

    QPointer<QObject> context;
    Record record;
    ChooseVariants chooseVariants;
};

// The state of the purchase form while it is open: the draft, the texts of its four free fields
// as typed, the busy flag of a record and a revision number per line, which changes when the
// line's quantity changes from outside its field so that the field shows the new quantity.
// `changed` asks the form to render again. UI thread only.
class PurchaseFormState : public QObject {
    Q_OBJECT
public:
    enum class LineAdded { existing, added };

    explicit PurchaseFormState(PurchaseFormActions actions, QObject* parent = nullptr);

    const PurchaseDraft& draft() const { return m_draft; }
    bool isBusy() const { return m_busy; }
    // 0 for a line never incremented from outside its field.
    int revision(const QString& lineKey) const { return m_revisions.value(lineKey); }

    QString invoiceText() const { return m_invoiceText; }
    QString notesText() const { return m_notesText; }
    QString discountText() const { return m_discountText; }
    QString paymentText() const { return m_paymentText; }
    void setInvoiceText(const QString& text);
    void setNotesText(const QString& text);
    // Each runs `recalculate`.
    void setDiscountText(const QString& text);
    void setPaymentText(const QString& text);
    void setSupplierId(const std::optional<QString>& supplierId);
    // "cash" when `method` is empty.
    void setPaymentMethod(const QString& method);

    // Adds the product, or the variant, as a line: a product with variants picked without one
    // asks which variants first and adds each chosen one. Gives up when the form was closed
    // while it asked.
    QCoro::Task<> addPicked(Product product, std::optional<ProductVariant> variant);
    // The same for a result of the product picker.
    QCoro::Task<> addPickedItem(PurchasePickItem item);
    // One more of an existing line (reported as existing), else a new line of 1 at the
    // variant's or the product's cost. Does not render.
    LineAdded addOrIncrementLine(const Product& product, const std::optional<ProductVariant>& variant);

    // A quantity that reads as a number above 0 (and keeps the line total in range) is taken;
    // anything else leaves the line's last quantity.
    void setLineQtyText(const QString& lineKey, const QString& text);
    // A cost `parseMoney` accepts (0 included, the line total in range) is taken; anything else
    // leaves the line's last cost.
    void setLineCostText(const QString& lineKey, const QString& text);
    void removeLine(const QString& lineKey);

    // The discount within the subtotal and the payment within the total, from their fields.
    void recalculate();
    // Records the draft: refuses without lines, asks before a walk-in purchase leaves something
    // unpaid, and is busy while the record runs. True when a purchase was recorded.
    QCoro::Task<bool> submit();

    // The form has closed: a variant question still open adds nothing when it ends.
    void markClosed() { m_closed = true; }
    bool isClosed() const { return m_closed; }

Q_SIGNALS:
    void changed();

private:
    void capMoneyFields();
    QCoro::Task<bool> confirmWalkIn(qint64 unpaid);

    PurchaseFormActions m_actions;
    PurchaseDraft m_draft;
    QString m_invoiceText;
    QString m_notesText;
    QString m_discountText;
    QString m_paymentText;
    QHash<QString, int> m_revisions;
    bool m_busy = false;
    bool m_closed = false;
};

} // namespace zavod
