/*
 * Collects a new purchase in a form and records it. The draft lives in PurchaseFormState: the
 * fields, the product picker and the lines table work on that state, its changed signal leads to
 * render(), and render() writes the totals and the busy look back to the widgets. Recording,
 * searching and loading variants come in as functions, so the dialog does not call the controller
 * itself. The supplier list arrives separately and refills its box. A successful submit accepts
 * the dialog, and done() marks the state closed.
 */
#include "purchases/ui/purchase_form_dialog.h"

#include "core/async.h"
#include "core/money.h"
#include "core/text_normalize.h"
#include "core/translations.h"
#include "core/ui/app_button.h"
#include "core/ui/character_filter.h"
#include "core/ui/dialog_runner.h"
#include "core/ui/glyph_view.h"
#include "core/ui/icons.h"
#include "core/ui/labeled_field.h"
#include "core/ui/scroll_panel.h"
#include "core/ui/search_field.h"
#include "core/ui/theme.h"
#include "purchases/purchase_supplier_choices.h"
#include "purchases/purchases_controller.h"
#include "purchases/ui/purchase_lines_table.h"
#include "purchases/ui/purchase_product_picker.h"
#include "purchases/ui/purchase_variant_dialog.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

// Room the dialog's own padding and the title row take from the largest size.
constexpr int kDialogPadding = 24;
constexpr int kTitleRowHeight = 64;
constexpr int kBodyWidth = PurchaseFormDialog::kMaxWidth - 2 * kDialogPadding;
// The body gets what is left of the largest size: 2 * 24 = 48 less in width, and 48 + 64 = 112
// less in height.
constexpr int kBodyHeight = PurchaseFormDialog::kMaxHeight - 2 * kDialogPadding - kTitleRowHeight;
constexpr int kFieldGap = 14;

struct MethodOption {
    const char16_t* method;
    const char16_t* labelKey;
};
// The table order is the order in the payment method box, which starts on the first entry, cash.
constexpr MethodOption kMethods[] = {
    {u"cash", u"purchases.methodCash"},
    {u"card", u"purchases.methodCard"},
    {u"other", u"purchases.methodOther"},
};

// A money field: only digits and separators get in, with a decimal keyboard.
LabeledField* moneyField(const QString& labelKey, const QString& objectName)
{
    auto* field = new LabeledField(trKey(labelKey));
    field->setObjectName(objectName);
    QLineEdit* edit = field->lineEdit();
    new CharacterFilter(u"[0-9.,]"_s, edit);
    edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // Keeps typed amounts running left to right even when the window is laid out right to left.
    edit->setLayoutDirection(Qt::LeftToRight);
    return field;
}

QLabel* amountLabel(const QString& objectName, int size, QFont::Weight weight)
{
    auto* label = new QLabel;
    label->setObjectName(objectName);
    label->setFont(activeTheme().font(size, weight));
    label->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
    return label;
}

// One line of the totals block: the name at the start, the amount at the end.
QWidget* totalsRow(const QString& labelKey, QLabel* value, int size, QFont::Weight weight)
{
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    auto* label = new QLabel(trKey(labelKey));
    label->setFont(activeTheme().font(size, weight));
    line->addWidget(label, 1);
    line->addWidget(value);
    return row;
}

QFrame* divider()
{
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFixedHeight(1);
    setStyleRole(line, u"divider"_s);
    return line;
}

} // namespace

PurchaseFormSources PurchaseFormSources::of(PurchasesController* controller)
{
    // Each function holds its own guarded pointer, because the form may outlive the controller.
    // With the controller gone or null, recording yields nullopt and the searches yield empty
    // lists.
    QPointer<PurchasesController> screen(controller);
    PurchaseFormSources sources;
    sources.context = controller;
    // The captured pointer belongs to the function object and not to the coroutine's frame, so it
    // is read only before the first suspension. The draft is a by-value parameter and does live in
    // the frame.
    sources.record = [screen](PurchaseDraft draft) -> QCoro::Task<std::optional<Purchase>> {
        if (!screen) {
            co_return std::nullopt;
        }
        co_return co_await screen->recordPurchase(std::move(draft));
    };
    sources.search = [screen](QString text) -> QCoro::Task<QList<PurchasePickItem>> {
        if (!screen) {
            co_return QList<PurchasePickItem>{};
        }
        co_return co_await screen->searchPurchaseItems(std::move(text));
    };
    sources.loadVariants = [screen](QString productId) -> QCoro::Task<QList<ProductVariant>> {
        if (!screen) {
            co_return QList<ProductVariant>{};
        }
        co_return co_await screen->loadPurchaseVariants(std::move(productId));
    };
    return sources;
}

PurchaseFormDialog::PurchaseFormDialog(PurchaseFormSources sources, QWidget* parent)
    : FormDialog(trKey(u"purchases.recordPurchase"_s), parent)
    , m_sources(std::move(sources))
{
    setObjectName(u"purchaseFormDialog"_s);
    const AppTheme& theme = activeTheme();

    PurchaseFormActions actions;
    actions.context = m_sources.context;
    actions.record = m_sources.record;
    actions.chooseVariants = [this](Product product) {
        return runPurchaseVariantDialog(m_sources.loadVariants, std::move(product), this);
    };
    // Created before the picker, the lines table and the side fields, since their handlers and the
    // first render use it.
    m_state = new PurchaseFormState(std::move(actions), this);
    m_suppliers = new PurchaseSupplierChoices(this);

    // The icon, the title and the close button share one row.
    m_close = new QToolButton;
    m_close->setObjectName(u"purchaseFormClose"_s);
    m_close->setAutoRaise(true);
    m_close->setIcon(glyphIcon(IconGlyph::close, theme.scheme.onSurfaceVariant));
    m_close->setIconSize(QSize(20, 20));
    m_close->setToolTip(trKey(u"purchases.close"_s));
    m_close->setAccessibleName(trKey(u"purchases.close"_s));
    connect(m_close, &QToolButton::clicked, this, &PurchaseFormDialog::reject);
    if (auto* title = findChild<QLabel*>(u"dialogTitle"_s)) {
        // The position is read before the title is taken out, so that the new row lands exactly
        // where the title was.
        const int at = content()->indexOf(title);
        content()->removeWidget(title);
        auto* titleRow = new QHBoxLayout;
        titleRow->setSpacing(10);
        titleRow->addWidget(new GlyphView(IconGlyph::shoppingBag, 24,
                                [](const AppTheme& shown) { return shown.scheme.primary; }),
            0, Qt::AlignVCenter);
        titleRow->addWidget(title, 1);
        titleRow->addWidget(m_close, 0, Qt::AlignVCenter);
        content()->insertLayout(at, titleRow);
    }

    QVBoxLayout* form = addForm(kBodyWidth, 0);
    auto* body = new QWidget;
    body->setFixedHeight(kBodyHeight);
    auto* columns = new QHBoxLayout(body);
    columns->setContentsMargins(0, 0, 0, 0);
    columns->setSpacing(20);

    m_picker = new PurchaseProductPicker(m_sources.search,
        [this](PurchasePickItem item) -> QCoro::Task<> { return m_state->addPickedItem(std::move(item)); });
    m_lines = new PurchaseLinesTable(m_state);
    auto* left = new QVBoxLayout;
    left->setSpacing(12);
    left->addWidget(m_picker);
    left->addWidget(m_lines, 1);
    columns->addLayout(left, 1);

    auto* side = new ScrollPanel(buildSide());
    side->setObjectName(u"purchaseFormSide"_s);
    side->setWidgetResizable(true);
    // The selectors name the panel and, two levels down, the content widget inside its viewport,
    // so both let the dialog's background through.
    side->setStyleSheet(
        u"#purchaseFormSide, #purchaseFormSide > QWidget > QWidget { background: transparent; }"_s);
    // The record button stays in view under the fields, which scroll in a low window.
    m_record = new AppButton(trKey(u"purchases.recordPurchase"_s), AppButtonVariant::primary);
    m_record->setObjectName(u"purchaseRecord"_s);
    m_record->setGlyph(IconGlyph::check);
    m_record->setExpand(true);
    m_record->setOnPressed([this] { record(); });
    auto* sideBox = new QWidget;
    sideBox->setFixedWidth(kSideWidth);
    auto* sideColumn = new QVBoxLayout(sideBox);
    sideColumn->setContentsMargins(0, 0, 0, 0);
    sideColumn->setSpacing(12);
    sideColumn->addWidget(side, 1);
    sideColumn->addWidget(m_record);
    columns->addWidget(sideBox);
    form->addWidget(body);

    // The signal reports changes only, so the first drawing is done by hand below, once the fields
    // from buildSide() exist.
    connect(m_state, &PurchaseFormState::changed, this, [this] { render(); });
    m_suppliersWatch = m_suppliers->suppliers.addNotifier([this] { renderSuppliers(); });
    // Gives the box its walk-in entry at once, before any suppliers have been loaded.
    renderSuppliers();
    render();
    // Started after the watch is in place, so that the arriving list triggers renderSuppliers().
    runDetached(u"PurchaseFormDialog.suppliers"_s, m_suppliers->start());
}

QWidget* PurchaseFormDialog::buildSide()
{
    auto* side = new QWidget;
    auto* column = new QVBoxLayout(side);
    column->setContentsMargins(0, 0, 8, 0);
    column->setSpacing(kFieldGap);

    m_supplier = new QComboBox;
    m_supplier->setObjectName(u"purchaseSupplierChoice"_s);
    m_supplier->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(m_supplier, &QComboBox::activated, this, [this](int index) {
        // The walk-in entry carries an invalid QVariant, which becomes a purchase without a
        // supplier.
        const QVariant id = m_supplier->itemData(index);
        m_state->setSupplierId(id.isValid() ? std::optional(id.toString()) : std::nullopt);
    });
    column->addWidget(new LabeledField(trKey(u"purchases.filterSupplier"_s), m_supplier, nullptr));

    m_invoice = new LabeledField(trKey(u"purchases.supplierInvoiceOptional"_s));
    m_invoice->setObjectName(u"purchaseInvoice"_s);
    connect(m_invoice, &LabeledField::textEdited, this,
        [this](const QString& text) { m_state->setInvoiceText(text); });
    column->addWidget(m_invoice);

    m_discount = moneyField(u"purchases.discount"_s, u"purchaseDiscount"_s);
    connect(m_discount, &LabeledField::textEdited, this,
        [this](const QString& text) { m_state->setDiscountText(text); });
    column->addWidget(m_discount);

    auto* totals = new QFrame;
    totals->setObjectName(u"purchaseTotals"_s);
    setStyleRole(totals, u"card"_s);
    auto* totalsColumn = new QVBoxLayout(totals);
    totalsColumn->setContentsMargins(12, 10, 12, 10);
    totalsColumn->setSpacing(6);
    m_subtotal = amountLabel(u"purchaseSubtotal"_s, 13, QFont::Normal);
    m_discountValue = amountLabel(u"purchaseDiscountAmount"_s, 13, QFont::Normal);
    m_total = amountLabel(u"purchaseTotal"_s, 17, QFont::Bold);
    m_unpaid = amountLabel(u"purchaseUnpaid"_s, 13, QFont::Medium);
    totalsColumn->addWidget(totalsRow(u"purchases.subtotal"_s, m_subtotal, 13, QFont::Normal));
    // The whole row is kept, not just its amount, so that render() can hide the caption with it.
    m_discountRow = totalsRow(u"purchases.discount"_s, m_discountValue, 13, QFont::Normal);
    totalsColumn->addWidget(m_discountRow);
    totalsColumn->addWidget(divider());
    totalsColumn->addWidget(totalsRow(u"purchases.total"_s, m_total, 17, QFont::Bold));
    totalsColumn->addWidget(totalsRow(u"purchases.unpaidRemainder"_s, m_unpaid, 13, QFont::Medium));
    column->addWidget(totals);

    m_payment = moneyField(u"purchases.initialPayment"_s, u"purchasePayment"_s);
    connect(m_payment, &LabeledField::textEdited, this,
        [this](const QString& text) { m_state->setPaymentText(text); });
    column->addWidget(m_payment);

    m_method = new QComboBox;
    m_method->setObjectName(u"purchaseMethodChoice"_s);
    for (const MethodOption& option : kMethods) {
        m_method->addItem(trKey(QString::fromUtf16(option.labelKey)), QString::fromUtf16(option.method));
    }
    connect(m_method, &QComboBox::activated, this,
        [this](int index) { m_state->setPaymentMethod(m_method->itemData(index).toString()); });
    column->addWidget(new LabeledField(trKey(u"purchases.paymentMethod"_s), m_method, nullptr));

    m_notes = new QPlainTextEdit;
    m_notes->setObjectName(u"purchaseNotes"_s);
    m_notes->setTabChangesFocus(true);
    const int lineHeight = QFontMetrics(m_notes->font()).lineSpacing();
    // Room for three lines of text plus 18 pixels; a line spacing of 17 gives 3 * 17 + 18 = 69.
    m_notes->setFixedHeight(lineHeight * 3 + 18);
    connect(m_notes, &QPlainTextEdit::textChanged, this,
        [this] { m_state->setNotesText(m_notes->toPlainText()); });
    column->addWidget(new LabeledField(trKey(u"purchases.notesOptional"_s), m_notes, nullptr));

    column->addStretch(1);
    return side;
}

void PurchaseFormDialog::render()
{
    m_lines->render();
    const PurchaseDraft& draft = m_state->draft();
    const PurchaseDraftTotals totals = draft.shownTotals();
    // Isolated, so that a minus sign stays in front of its amount in right-to-left text.
    m_subtotal->setText(ltrIsolate(formatMoney(totals.subtotal)));
    m_discountRow->setVisible(draft.discount > 0);
    // The draft holds the discount as a positive amount and it is shown as a deduction, so 500
    // appears as the formatted -500.
    m_discountValue->setText(ltrIsolate(formatMoney(-draft.discount)));
    m_total->setText(ltrIsolate(formatMoney(totals.total)));
    m_unpaid->setText(ltrIsolate(formatMoney(totals.unpaidRemainder)));
    const bool busy = m_state->isBusy();
    m_record->setLoading(busy);
    m_close->setEnabled(!busy);
}

void PurchaseFormDialog::renderSuppliers()
{
    const std::optional<QString> chosen = m_state->draft().supplierId;
    // Clearing and refilling move the current index several times. The blocker keeps the box from
    // signalling these steps as if they were choices.
    const QSignalBlocker quiet(m_supplier);
    m_supplier->clear();
    m_supplier->addItem(trKey(u"purchases.supplierWalkInOption"_s), QVariant());
    int current = 0;
    for (const Supplier& supplier : m_suppliers->suppliers.value()) {
        m_supplier->addItem(supplier.name, supplier.id);
        if (chosen && supplier.id == *chosen) {
            // The entry just added is the last one, so the second supplier, after the walk-in
            // entry and the first, gets index 2.
            current = m_supplier->count() - 1;
        }
    }
    m_supplier->setCurrentIndex(current);
    // Suppliers start at index 1, so 0 with a chosen id means that the id was not found. The draft
    // is cleared to agree with the walk-in entry the box now shows.
    if (chosen && current == 0) {
        // The chosen supplier is no longer offered (deactivated meanwhile).
        m_state->setSupplierId(std::nullopt);
    }
}

QString PurchaseFormDialog::subtotalText() const
{
    return m_subtotal->text();
}

QString PurchaseFormDialog::discountText() const
{
    // isHidden() tells whether the row itself was hidden. isVisible() would also be false while
    // the dialog is not on screen, and the text would be lost then.
    return m_discountRow->isHidden() ? QString() : m_discountValue->text();
}

QString PurchaseFormDialog::totalText() const
{
    return m_total->text();
}

QString PurchaseFormDialog::unpaidText() const
{
    return m_unpaid->text();
}

void PurchaseFormDialog::record()
{
    // The button and the Enter key both come here, so a second press while a record runs must not
    // submit again.
    if (m_state->isBusy()) {
        return;
    }
    runDetached(u"PurchaseFormDialog.record"_s, recordAndClose());
}

QCoro::Task<> PurchaseFormDialog::recordAndClose()
{
    // The dialog can be closed or destroyed while submit() is awaited. The guard is taken before
    // the wait and tested first afterwards, because m_state may be read only if the dialog still
    // exists.
    QPointer<PurchaseFormDialog> self(this);
    const bool recorded = co_await m_state->submit();
    if (!stillAlive(self) || m_state->isClosed()) {
        co_return;
    }
    // A submit that returns false leaves the dialog open with the draft still in it.
    if (recorded) {
        accept();
    }
}

// The close button and QDialog's Escape key both end here. accept() does not, so a finished record
// can still close the dialog.
void PurchaseFormDialog::reject()
{
    // Leaving while the record runs would hide whether it happened.
    if (!m_state->isBusy()) {
        FormDialog::reject();
    }
}

void PurchaseFormDialog::done(int result)
{
    // Accepting and rejecting both pass through done(). Marking the state first lets
    // recordAndClose() see that the dialog has ended and keeps it from accepting it a second time.
    m_state->markClosed();
    FormDialog::done(result);
}

void PurchaseFormDialog::keyPressEvent(QKeyEvent* event)
{
    // Covers the main key and the keypad. The event stops here, so QDialog does not also press a
    // default button. A child that uses the key itself, such as the notes editor for a new line,
    // keeps it from arriving.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        record();
        return;
    }
    FormDialog::keyPressEvent(event);
}

void PurchaseFormDialog::showEvent(QShowEvent* event)
{
    FormDialog::showEvent(event);
    // Focus is set on the next turn of the event loop, after showing has finished. With this as
    // context, the call is dropped if the dialog is destroyed first.
    QTimer::singleShot(0, this, [this] { m_picker->field()->setFocus(Qt::OtherFocusReason); });
}

QCoro::Task<bool> showPurchaseFormDialog(PurchasesController* controller, QWidget* parent)
{
    QPointer<PurchaseFormDialog> dialog = new PurchaseFormDialog(PurchaseFormSources::of(controller), parent);
    // The result is true only for an accepted dialog, which here means that the purchase was
    // recorded.
    co_return co_await runDialog(
        dialog, [](PurchaseFormDialog&, int code) { return code == QDialog::Accepted; });
}

} // namespace zavod
