/*
 * Asks for one payment amount and gives it back in minor units. The field starts with the full
 * balance; on saving, `validate` checks the text through `amountError`, and `takeAmount` then
 * parses it again and keeps it in `m_accepted`. `showPurchasePaymentDialog` waits for the dialog
 * to close and reads that value only when it was accepted.
 */
#include "purchases/ui/purchase_payment_dialog.h"

#include "core/errors.h"
#include "core/money.h"
#include "core/text_normalize.h"
#include "core/translations.h"
#include "core/ui/app_button.h"
#include "core/ui/character_filter.h"
#include "core/ui/dialog_runner.h"
#include "core/ui/labeled_field.h"
#include "core/ui/theme.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

// The same key registers the field and names its entry in the result of `validate`, which is how a
// message finds its field.
const QString kAmount = u"amount"_s;

} // namespace

PurchasePaymentDialog::PurchasePaymentDialog(qint64 remaining, QWidget* parent)
    : FormDialog(trKey(u"purchases.recordSupplierPayment"_s), parent)
    , m_owed(remaining)
{
    QVBoxLayout* column = addForm(kFormWidth, 12);
    // Isolated, so that the symbol stays beside its number inside right-to-left text.
    m_remaining = new QLabel(
        trKey(u"purchases.remainingBalance"_s, {{u"amount"_s, ltrIsolate(formatMoney(remaining))}}));
    m_remaining->setFont(activeTheme().font(14, QFont::DemiBold));
    m_remaining->setWordWrap(true);
    column->addWidget(m_remaining);

    m_amount = registerField(kAmount, new LabeledField(trKey(u"purchases.paymentAmount"_s)));
    m_amount->setNumeric(true);
    QLineEdit* edit = m_amount->lineEdit();
    edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    auto* filter = new CharacterFilter(u"[0-9.,]"_s, edit);
    filter->setText(formatMoney(remaining, false));
    column->addWidget(m_amount);
    reserveMessageSpace(1);

    addButtonRow(trKey(u"purchases.recordPayment"_s), trKey(u"purchases.cancel"_s));
    primaryButton()->setGlyph(IconGlyph::check);
    setSave(this, [this] { return takeAmount(); });
}

QCoro::Task<bool> PurchasePaymentDialog::takeAmount()
{
    // `validate` has just passed on this text.
    m_accepted = parseMoney(m_amount->text());
    co_return true;
}

// Text that `parseMoney` refuses gives the exception's own message; other exceptions pass through.
// Both limits are inclusive: with 500 remaining, 0 is refused as not positive, 1 and 500 pass, and
// 501 is refused with the balance in the message. With a balance below 1, no amount passes.
std::optional<QString> PurchasePaymentDialog::amountError(const QString& text, qint64 remaining)
{
    qint64 amount = 0;
    try {
        amount = parseMoney(text);
    } catch (const ValidationException& refused) {
        return refused.message();
    }
    if (amount < 1) {
        return trKey(u"purchases.amountMustBePositive"_s);
    }
    if (amount > remaining) {
        return trKey(
            u"purchases.amountExceedsBalance"_s, {{u"amount"_s, ltrIsolate(formatMoney(remaining))}});
    }
    return std::nullopt;
}

FieldErrors PurchasePaymentDialog::validate()
{
    return FieldErrors{{kAmount, amountError(m_amount->text(), m_owed)}};
}

QCoro::Task<std::optional<qint64>> showPurchasePaymentDialog(qint64 remaining, QWidget* parent)
{
    // The pointer turns null if the dialog is destroyed, for example with its parent, while the
    // coroutine is waiting.
    QPointer<PurchasePaymentDialog> dialog = new PurchasePaymentDialog(remaining, parent);
    co_return co_await runDialog(dialog, [](PurchasePaymentDialog& shown, int code) {
        return code == QDialog::Accepted ? shown.amount() : std::nullopt;
    });
}

} // namespace zavod
