#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace zavod {

// One payment entered at the till. Amounts are minor units; a cash amount is what was tendered.
struct PaymentDraft {
    QString method; // "cash", "card", "credit" or "other"
    qint64 amount = 0;
    std::optional<QString> reference; // trimmed; none when blank

    bool operator==(const PaymentDraft&) const = default;
};

// An amount typed at the till: 0 for blank text and for text that is not an amount.
qint64 parsePaymentAmount(const QString& text);

// The translated name of a payment method; a method the till does not know is given back as it is.
QString paymentMethodLabel(const QString& method);

// The methods the payment dialog offers, in the order it offers them.
QList<QString> paymentMethods();

} // namespace zavod
