/*
 * Builds the form that asks for a void reason and runs the void through the controller. Each edit
 * of the text is copied into the dialog state, which both validate() and save() read in place of
 * the widget. The save is a coroutine, so the dialog or the controller may be destroyed while it
 * waits; weak pointers cover both.
 */
#include "sales/ui/void_sale_dialog.h"

#include "core/money.h"
#include "core/text_normalize.h"
#include "core/translations.h"
#include "core/ui/app_button.h"
#include "core/ui/labeled_field.h"
#include "core/ui/theme.h"
#include "sales/sales_history_controller.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

const QString kReasonField = QStringLiteral("reason");

} // namespace

VoidSaleDialog::VoidSaleDialog(SalesHistoryController* controller, Sale sale, QWidget* parent)
    : FormDialog(trKey(u"salesHistory.voidTitle"_s, {{u"invoice"_s, sale.invoiceNo}}), parent)
    , m_controller(controller)
    , m_state(sale)
{
    setObjectName(u"voidSaleDialog"_s);
    QVBoxLayout* column = addForm(kFormWidth, 14);
    m_warning = new QLabel(
        trKey(u"salesHistory.voidWarning"_s, {{u"amount"_s, ltrIsolate(formatMoney(m_state.sale().total))}}));
    m_warning->setObjectName(u"voidWarning"_s);
    m_warning->setWordWrap(true);
    m_warning->setFont(activeTheme().font(activeTheme().surfaces.dialogContentSize));
    column->addWidget(m_warning);

    m_reason = new QPlainTextEdit;
    m_reason->setObjectName(u"voidReason"_s);
    // Tab moves on to the buttons instead of typing a tab into the reason.
    m_reason->setTabChangesFocus(true);
    m_reason->setPlaceholderText(trKey(u"salesHistory.voidReasonHint"_s));
    const int line = QFontMetrics(m_reason->font()).lineSpacing();
    // Room for three to four lines plus 18 pixels: a line spacing of 16 gives a height from 66 to
    // 82.
    m_reason->setMinimumHeight(line * 3 + 18);
    m_reason->setMaximumHeight(line * 4 + 18);
    connect(
        m_reason, &QPlainTextEdit::textChanged, this, [this] { m_state.setReason(m_reason->toPlainText()); });
    // The first registered field has the focus when the dialog opens.
    column->addWidget(
        registerField(kReasonField, new LabeledField(trKey(u"salesHistory.reason"_s), m_reason, nullptr)));

    addButtonRow(trKey(u"salesHistory.voidSale"_s), trKey(u"salesHistory.cancel"_s));
    primaryButton()->setVariant(AppButtonVariant::danger);
    primaryButton()->setGlyph(IconGlyph::block);
    setSave(controller, [this] { return save(); });
}

VoidSaleDialog* VoidSaleDialog::open(SalesHistoryController* controller, Sale sale, QWidget* parent)
{
    auto* dialog = new VoidSaleDialog(controller, std::move(sale), parent);
    present(dialog);
    return dialog;
}

FieldErrors VoidSaleDialog::validate()
{
    std::optional<QString> missing;
    // A reason of spaces alone counts as missing. Trimming serves only this check; the state keeps
    // the text as typed.
    if (m_state.reason().trimmed().isEmpty()) {
        missing = trKey(u"salesHistory.notifyVoidReasonRequired"_s);
    }
    // The key must be the one given to registerField(), which ties the message to its field. The
    // entry is present for a valid reason too, with no message.
    return FieldErrors{{kReasonField, missing}};
}

QCoro::Task<bool> VoidSaleDialog::save()
{
    QPointer<SalesHistoryController> controller = m_controller;
    if (!controller) {
        co_return false;
    }
    QPointer<VoidSaleDialog> self(this);
    m_state.setBusy(true);
    const bool voided = co_await controller->detail.voidSale(m_state.sale(), m_state.reason());
    // The dialog may have been closed and destroyed during the wait, so m_state is touched only
    // while self is set. The result is a local and can be returned either way.
    if (self) {
        m_state.setBusy(false);
    }
    co_return voided;
}

} // namespace zavod
