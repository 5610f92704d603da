#pragma once

#include "sales/return_line_draft.h"
#include "sales/sale.h"
#include "sales/sale_item.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace zavod {

// What the return dialog holds while it is open: one line for each sale line with quantity left
// (made once, when it opens), the reason, the refund method and whether a submit is running.
// Every refund it shows comes from the lines. Owned by the dialog; UI thread only.
class ReturnDialogState {
public:
    static inline const QString kCash = QStringLiteral("cash");
    static inline const QString kCredit = QStringLiteral("credit");

    // `items` in the order the detail lists them; `refunded` is what earlier returns refunded per
    // sale line id.
    ReturnDialogState(Sale sale, const QList<SaleItem>& items, const QHash<QString, qint64>& refunded);

    const Sale& sale() const { return m_sale; }
    const QList<ReturnLineDraft>& lines() const { return m_lines; }
    const ReturnLineDraft& line(int index) const { return m_lines.at(index); }
    int lineCount() const { return static_cast<int>(m_lines.size()); }

    // What line `index` still has to take back: its sold quantity less what was returned.
    double remaining(int index) const;
    // Kept within 0..remaining: below becomes 0, above the remaining quantity.
    void setQty(int index, double qty);
    // One unit more or less, within the same bounds.
    void stepQty(int index, int direction);
    // The restock choice can be changed only while the line takes something back; false when
    // it could not.
    bool canChangeRestock(int index) const;
    bool setRestock(int index, bool restock);

    qint64 refund(int index) const;
    qint64 totalRefund() const;
    // True when some line takes something back.
    bool hasChosenLines() const;
    // True when the process button reacts: some line is chosen and no submit is running.
    bool canSubmit() const { return hasChosenLines() && !m_busy; }

    const QString& reason() const { return m_reason; }
    void setReason(const QString& reason) { m_reason = reason; }

    // Credit needs a customer on the sale: only a sale with one offers it.
    bool creditAvailable() const { return m_sale.customerId.has_value(); }
    const QString& refundMethod() const { return m_refundMethod; }
    // "cash", or "credit" while it is available; false when the method was refused.
    bool setRefundMethod(const QString& method);

    bool isBusy() const { return m_busy; }
    void setBusy(bool busy) { m_busy = busy; }

private:
    Sale m_sale;
    QList<ReturnLineDraft> m_lines;
    QString m_reason;
    QString m_refundMethod = kCash;
    bool m_busy = false;
};

// The quantity typed into a return line: its number, or none when the text is not one.
std::optional<double> parseReturnQty(const QString& text);
// A return quantity as its field shows it: a whole number without decimals, any other with
// exactly three (1.5 shows "1.500").
QString returnQtyText(double qty);

} // namespace zavod
