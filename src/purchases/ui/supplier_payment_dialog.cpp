/*
 * A form that records one payment against the balance a supplier had when the dialog opened.
 * `validate()` checks the typed amount against that copy, and `save()` parses it and passes it to
 * the controller, whose answer decides whether the dialog is done. An amount that cannot be parsed
 * takes a separate path: the field errors are shown and a message line appears at the bottom,
 * which a single-shot timer hides again.
 */
#include "purchases/ui/supplier_payment_dialog.h"

#include "core/errors.h"
#include "core/money.h"
#include "core/text_normalize.h"
#include "core/translations.h"
#include "core/ui/app_button.h"
#include "core/ui/glyph_view.h"
#include "core/ui/icons.h"
#include "core/ui/labeled_field.h"
#include "core/ui/theme.h"
#include "purchases/supplier_form_rules.h"
#include "purchases/suppliers_controller.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

// Text height for the given number of lines plus a fixed 18 pixels: at a line spacing of 16, one
// line gives 34 and three give 66.
int linesHeight(const QPlainTextEdit* edit, int lines)
{
    return QFontMetrics(edit->font()).lineSpacing() * lines + 18;
}

} // namespace

// The title reads the name from the parameter before it is moved into `m_supplier`; everything in
// the body has to use the member.
SupplierPaymentDialog::SupplierPaymentDialog(
    SuppliersController* controller, Supplier supplier, QWidget* parent)
    : FormDialog(trKey(u"suppliers.payTitle"_s, {{u"name"_s, supplier.name}}), parent)
    , m_controller(controller)
    , m_supplier(std::move(supplier))
{
    const AppTheme& theme = activeTheme();
    QVBoxLayout* column = addForm(kFormWidth, 12);

    auto* box = new QFrame;
    box->setObjectName(u"supplierBalanceBox"_s);
    box->setStyleSheet(u"QFrame#supplierBalanceBox { background: %1; border-radius: 8px; }"_s.arg(
        theme.scheme.surfaceContainerHigh.name()));
    auto* boxRow = new QHBoxLayout(box);
    boxRow->setContentsMargins(12, 10, 12, 10);
    boxRow->setSpacing(10);
    boxRow->addWidget(
        new GlyphView(IconGlyph::wallet, 20, [](const AppTheme& t) { return t.scheme.onSurfaceVariant; }));
    auto* caption = new QLabel(trKey(u"suppliers.outstandingBalance"_s));
    caption->setFont(theme.font(14));
    m_balance = new QLabel(ltrIsolate(formatMoney(m_supplier.balance)));
    m_balance->setFont(theme.font(15, QFont::Bold));
    if (m_supplier.balance > 0) {
        m_balance->setStyleSheet(u"color: %1;"_s.arg(theme.scheme.error.name()));
    }
    boxRow->addWidget(caption, 1);
    boxRow->addWidget(m_balance);
    column->addWidget(box);

    m_amount = registerField(supplier_fields::amount, new LabeledField(trKey(u"suppliers.paymentAmount"_s)));
    m_amount->setNumeric(true);
    m_amount->lineEdit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    m_amount->lineEdit()->addAction(
        glyphIcon(IconGlyph::wallet, theme.scheme.onSurfaceVariant), QLineEdit::LeadingPosition);
    m_amount->setHelper(trKey(u"suppliers.payAppliesToPurchases"_s));
    // Starts with the whole balance, so paying in full needs no typing. `save()` reads this text
    // back with `parseMoney`, so the format used here must be one it accepts.
    m_amount->setText(formatMoney(m_supplier.balance, false));
    m_notes = new QPlainTextEdit;
    m_notes->setTabChangesFocus(true);
    m_notes->setMinimumHeight(linesHeight(m_notes, 1));
    m_notes->setMaximumHeight(linesHeight(m_notes, 3));
    m_notesField = registerField(
        supplier_fields::notes, new LabeledField(trKey(u"suppliers.fieldNotes"_s), m_notes, nullptr));
    column->addWidget(m_amount);
    column->addWidget(m_notesField);

    m_snack = new QLabel;
    m_snack->setObjectName(u"supplierPaymentSnackBar"_s);
    m_snack->setWordWrap(true);
    m_snack->setFont(theme.font(theme.surfaces.snackBarTextSize));
    m_snack->setStyleSheet(
        u"QLabel#supplierPaymentSnackBar { background: %1; color: %2; border-radius: %3px;"
        " padding: 10px 14px; }"_s.arg(theme.scheme.inverseSurface.name(),
            theme.scheme.onInverseSurface.name(), QString::number(theme.surfaces.snackBarRadius)));
    // Hidden from the start, so the layout gives it no room until there is a message.
    m_snack->hide();
    column->addWidget(m_snack);
    reserveMessageSpace(1);

    m_snackTimer.setSingleShot(true);
    m_snackTimer.setInterval(kSnackBarMs);
    // Hiding the line changes the height the content needs, so the dialog is fitted again, just as
    // when the line was shown.
    connect(&m_snackTimer, &QTimer::timeout, this, [this] {
        m_snack->hide();
        fitToWindow();
    });

    addButtonRow(trKey(u"suppliers.recordPayment"_s), trKey(u"suppliers.cancel"_s));
    primaryButton()->setGlyph(IconGlyph::check);
    setSave(controller, [this] { return save(); });
}

// The upper bound is the balance from when the dialog opened, not a fresh one; the controller does
// its own check against the stored balance.
FieldErrors SupplierPaymentDialog::validate()
{
    return validateSupplierPayment(m_amount->text(), m_notes->toPlainText(), m_supplier.balance);
}

void SupplierPaymentDialog::showSnackBar(const QString& message)
{
    m_snack->setText(message);
    m_snack->show();
    fitToWindow();
    // Starting a running timer begins its interval anew. A second message 3000 ms after the first
    // therefore stays its full 4000 ms and goes at 7000.
    m_snackTimer.start();
}

// Gives true only when the controller reports the payment as recorded; a missing controller or an
// unreadable amount gives false.
QCoro::Task<bool> SupplierPaymentDialog::save()
{
    QPointer<SuppliersController> controller = m_controller;
    if (!controller) {
        co_return false;
    }
    qint64 amount = 0;
    // Only the parsing is inside the `try`. An exception from `paySupplier` is not caught here and
    // passes to whoever awaits this task, so it is never shown as an unreadable amount.
    try {
        amount = parseMoney(m_amount->text());
    } catch (const AppException& error) {
        // Runs the checks again to mark the fields; the message line shows the parser's own text
        // even if those checks find nothing.
        showFieldErrors(validate());
        showSnackBar(error.message());
        co_return false;
    }
    co_return co_await controller->paySupplier(m_supplier, amount, m_notes->toPlainText());
}

} // namespace zavod
