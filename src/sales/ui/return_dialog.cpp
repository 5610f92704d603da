/*
 * Builds the form for returning goods of a sale and sends the result to the controller.
 * ReturnDialogState holds the quantities, restock choices, refund method and reason; the widgets
 * write into it and then show what it accepted, which may differ from what was asked. A quantity
 * change runs from a line's stepper through changeQty() to showAmounts(), which refreshes the
 * refunds, the total and the main button. Steppers, restock boxes and refund labels sit in lists
 * indexed like the state's lines, so the table has to be built before amounts are shown. Saving is
 * a coroutine that may outlast the dialog.
 */
#include "sales/ui/return_dialog.h"

#include "core/formatting.h"
#include "core/money.h"
#include "core/text_normalize.h"
#include "core/translations.h"
#include "core/ui/app_button.h"
#include "core/ui/auto_direction_text.h"
#include "core/ui/icons.h"
#include "core/ui/labeled_field.h"
#include "core/ui/scroll_panel.h"
#include "core/ui/segmented_choice.h"
#include "core/ui/theme.h"
#include "sales/sales_history_controller.h"
#include "sales/ui/return_qty_stepper.h"
#include "sales/ui/sale_addons_line.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

// The lines scroll by themselves past this height, so the dialog stays within its window.
constexpr int kLinesMaxHeight = 300;
constexpr int kRefundWidth = 100;

// Grid columns shared by the heading row and the line rows in linesTable().
constexpr int kItemColumn = 0;
constexpr int kRemainingColumn = 1;
constexpr int kQtyColumn = 2;
constexpr int kRestockColumn = 3;
constexpr int kRefundColumnIndex = 4;

// Takes a translation key, not finished text. The label is created without a parent and gets one
// when the grid it is added to belongs to a widget.
QLabel* heading(const QString& key)
{
    auto* label = new QLabel(trKey(key));
    label->setFont(activeTheme().font(12, QFont::DemiBold));
    setStyleRole(label, u"muted"_s);
    return label;
}

// The left-to-right isolation keeps the parts of an amount in order when it stands inside
// right-to-left text.
QString money(qint64 amount)
{
    return ltrIsolate(formatMoney(amount));
}

} // namespace

// The state is filled once from the controller's open detail, so that detail has to be loaded for
// this sale beforehand. A null controller gives it no items and no earlier refunds.
ReturnDialog::ReturnDialog(SalesHistoryController* controller, Sale sale, QWidget* parent)
    : FormDialog(trKey(u"salesHistory.returnExchangeTitle"_s, {{u"invoice"_s, sale.invoiceNo}}), parent)
    , m_controller(controller)
    , m_state(sale, controller ? controller->detail.detailItems.value() : QList<SaleItem>(),
          controller ? controller->detail.refundedByLine() : QHash<QString, qint64>())
{
    setObjectName(u"returnDialog"_s);
    const AppTheme& theme = activeTheme();

    // The close button shares the title's row.
    m_close = new QToolButton;
    m_close->setObjectName(u"returnDialogClose"_s);
    m_close->setAutoRaise(true);
    m_close->setIcon(glyphIcon(IconGlyph::close, theme.scheme.onSurfaceVariant));
    m_close->setIconSize(QSize(20, 20));
    m_close->setToolTip(trKey(u"salesHistory.close"_s));
    m_close->setAccessibleName(trKey(u"salesHistory.close"_s));
    // The title is taken out of the content layout before it joins the new row, as a widget
    // belongs to one layout at a time. Its old index is read first so that the row lands in the
    // same place.
    if (auto* title = findChild<QLabel*>(u"dialogTitle"_s)) {
        const int at = content()->indexOf(title);
        content()->removeWidget(title);
        auto* titleRow = new QHBoxLayout;
        titleRow->setSpacing(8);
        titleRow->addWidget(title, 1);
        titleRow->addWidget(m_close, 0, Qt::AlignTop);
        content()->insertLayout(at, titleRow);
    }
    connect(m_close, &QToolButton::clicked, this, &ReturnDialog::reject);

    QVBoxLayout* column = addForm(kFormWidth, 16);
    if (m_state.lineCount() > 0) {
        auto* lines = new ScrollPanel(linesTable());
        lines->setObjectName(u"returnLines"_s);
        lines->setWidgetResizable(true);
        lines->setMaximumHeight(kLinesMaxHeight);
        // The minimum follows the content up to the cap. A table asking for 120 px gets at least
        // 124 and needs no scrolling; one asking for 500 gets a minimum and maximum of 300 and
        // scrolls.
        lines->setMinimumHeight(qMin(kLinesMaxHeight, lines->widget()->sizeHint().height() + 4));
        column->addWidget(lines);
    } else {
        m_nothingLeft = new QLabel(trKey(u"salesHistory.nothingLeftToReturnLong"_s));
        m_nothingLeft->setObjectName(u"nothingLeftToReturn"_s);
        m_nothingLeft->setWordWrap(true);
        setStyleRole(m_nothingLeft, u"muted"_s);
        column->addWidget(m_nothingLeft);
    }

    auto* refundRow = new QHBoxLayout;
    refundRow->setSpacing(24);
    auto* methodColumn = new QVBoxLayout;
    methodColumn->setSpacing(6);
    auto* methodLabel = new QLabel(trKey(u"salesHistory.refundMethod"_s));
    methodLabel->setFont(theme.font(theme.textField.labelTextSize, QFont::Medium));
    m_method = new SegmentedChoice({{trKey(u"salesHistory.refundCash"_s), IconGlyph::wallet},
        {trKey(u"salesHistory.refundCustomerCredit"_s), IconGlyph::person}});
    m_method->setObjectName(u"refundMethod"_s);
    methodColumn->addWidget(methodLabel);
    methodColumn->addWidget(m_method);
    // Segment 1 is the credit choice, matching the order given to the SegmentedChoice above and
    // the index tested in the handler below. Reordering the segments means changing these places
    // too.
    if (!m_state.creditAvailable()) {
        m_method->segment(1)->setEnabled(false);
        m_walkInNote = new QLabel(trKey(u"salesHistory.walkInCreditUnavailable"_s));
        m_walkInNote->setObjectName(u"walkInCreditUnavailable"_s);
        m_walkInNote->setFont(theme.font(12));
        setStyleRole(m_walkInNote, u"muted"_s);
        methodColumn->addWidget(m_walkInNote);
    }
    connect(m_method, &SegmentedChoice::chosen, this, [this](int index) {
        // The state has the last word on the method, so the control is set back to what the state
        // holds after the attempt and the two cannot show different choices.
        m_state.setRefundMethod(index == 1 ? ReturnDialogState::kCredit : ReturnDialogState::kCash);
        m_method->setCurrentIndex(m_state.refundMethod() == ReturnDialogState::kCredit ? 1 : 0);
    });
    refundRow->addLayout(methodColumn);
    refundRow->addStretch(1);
    auto* totalColumn = new QVBoxLayout;
    totalColumn->setSpacing(6);
    auto* totalCaption = new QLabel(trKey(u"salesHistory.totalRefund"_s));
    totalCaption->setFont(theme.font(theme.textField.labelTextSize, QFont::Medium));
    totalCaption->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
    m_total = new QLabel;
    m_total->setObjectName(u"totalRefund"_s);
    m_total->setFont(theme.font(20, QFont::Bold));
    m_total->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
    totalColumn->addWidget(totalCaption);
    totalColumn->addWidget(m_total);
    totalColumn->addStretch(1);
    refundRow->addLayout(totalColumn);
    column->addLayout(refundRow);

    m_reason = new QPlainTextEdit;
    m_reason->setObjectName(u"returnReason"_s);
    // Tab moves on to the next control instead of putting a tab character into the reason.
    m_reason->setTabChangesFocus(true);
    const int line = QFontMetrics(m_reason->font()).lineSpacing();
    // Room for two to three lines of text plus 18 px around them: with a line spacing of 16 the
    // field is between 50 and 66 px high.
    m_reason->setMinimumHeight(line * 2 + 18);
    m_reason->setMaximumHeight(line * 3 + 18);
    connect(
        m_reason, &QPlainTextEdit::textChanged, this, [this] { m_state.setReason(m_reason->toPlainText()); });
    column->addWidget(new LabeledField(trKey(u"salesHistory.reasonOptional"_s), m_reason, nullptr));

    // The button row is set up before primaryButton() is used. showAmounts() comes last because it
    // writes to the refund labels, the total and that button, which must exist by then.
    addButtonRow(trKey(u"salesHistory.processReturn"_s), trKey(u"salesHistory.cancel"_s));
    primaryButton()->setGlyph(IconGlyph::restore);
    setSave(controller, [this] { return save(); });
    showAmounts();
}

ReturnDialog* ReturnDialog::open(SalesHistoryController* controller, Sale sale, QWidget* parent)
{
    auto* dialog = new ReturnDialog(controller, std::move(sale), parent);
    present(dialog);
    return dialog;
}

// Lays out the headings in row 0 and line i in row i + 1. As it goes it appends one stepper, one
// restock box and one refund label per line, so index i means the same line in the three lists and
// in the state. A second call would append duplicates and break that match.
QWidget* ReturnDialog::linesTable()
{
    const AppTheme& theme = activeTheme();
    auto* table = new QWidget;
    table->setObjectName(u"returnLinesTable"_s);
    auto* grid = new QGridLayout(table);
    grid->setContentsMargins(0, 0, 4, 0);
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(12);
    grid->addWidget(heading(u"salesHistory.colItem"_s), 0, kItemColumn);
    grid->addWidget(heading(u"salesHistory.colRemaining"_s), 0, kRemainingColumn);
    grid->addWidget(heading(u"salesHistory.colReturnQty"_s), 0, kQtyColumn, Qt::AlignHCenter);
    grid->addWidget(heading(u"salesHistory.colRestock"_s), 0, kRestockColumn, Qt::AlignHCenter);
    QLabel* refundHeading = heading(u"salesHistory.colRefund"_s);
    refundHeading->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
    grid->addWidget(refundHeading, 0, kRefundColumnIndex);

    for (int i = 0; i < m_state.lineCount(); ++i) {
        const SaleItem& sold = m_state.line(i).item;
        const int row = i + 1;
        auto* cell = new QWidget;
        auto* cellColumn = new QVBoxLayout(cell);
        cellColumn->setContentsMargins(0, 0, 0, 0);
        cellColumn->setSpacing(2);
        // The variant is joined to the product name with a dash only when there is one, so a
        // missing or empty variant leaves no dangling dash.
        const QString variant = sold.variantName.value_or(QString());
        auto* name = new AutoDirectionText(
            variant.isEmpty() ? sold.productName : sold.productName + u" \u2014 "_s + variant);
        name->setObjectName(u"returnLineName"_s);
        name->setFont(theme.font(13, QFont::Medium));
        name->setMaxLines(1);
        name->setElide(true);
        cellColumn->addWidget(name);
        if (!sold.addons.isEmpty()) {
            cellColumn->addWidget(new SaleAddonsLine(sold.addons));
        }
        auto* each = new QLabel(trKey(u"salesHistory.eachPrice"_s, {{u"price"_s, money(sold.unitPrice)}}));
        each->setFont(theme.font(12));
        setStyleRole(each, u"muted"_s);
        cellColumn->addWidget(each);
        grid->addWidget(cell, row, kItemColumn);

        auto* left = new QLabel(ltrIsolate(formatQuantity(m_state.remaining(i))));
        left->setObjectName(u"returnLineRemaining"_s);
        left->setFont(theme.font(13));
        grid->addWidget(left, row, kRemainingColumn);

        // The stepper gets the starting quantity and the most that can still be returned. Its
        // callback captures the line's index and returns the quantity the state kept, which the
        // stepper then takes as its own.
        auto* stepper = new ReturnQtyStepper(
            m_state.line(i).qty, m_state.remaining(i), [this, i](double qty) { return changeQty(i, qty); });
        m_steppers.append(stepper);
        grid->addWidget(stepper, row, kQtyColumn, Qt::AlignHCenter);

        auto* box = new QCheckBox;
        box->setObjectName(u"returnLineRestock"_s);
        box->setChecked(m_state.line(i).restock);
        box->setAccessibleName(trKey(u"salesHistory.colRestock"_s));
        connect(box, &QCheckBox::toggled, this, [this, i, box](bool checked) {
            // When the state refuses the change, the box goes back to the stored choice. Its
            // signals are blocked meanwhile, since setChecked() would otherwise emit toggled and
            // enter this handler again.
            if (!m_state.setRestock(i, checked)) {
                const QSignalBlocker quiet(box);
                box->setChecked(m_state.line(i).restock);
            }
        });
        m_restock.append(box);
        grid->addWidget(box, row, kRestockColumn, Qt::AlignCenter);

        // Left empty here; showAmounts() fills in the text once the whole form has been built.
        auto* amount = new QLabel;
        amount->setObjectName(u"returnLineRefund"_s);
        amount->setFont(theme.font(13, QFont::DemiBold));
        amount->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
        amount->setMinimumWidth(kRefundWidth);
        m_refunds.append(amount);
        grid->addWidget(amount, row, kRefundColumnIndex);
    }
    grid->setColumnStretch(kItemColumn, 1);
    // The unused row below the last line takes the spare height, so the lines stay together at the
    // top. With three lines, rows 0 to 3 are filled and row 4 stretches.
    grid->setRowStretch(m_state.lineCount() + 1, 1);
    return table;
}

// Returns the quantity read back from the state, not the one passed in, because the stepper must
// adopt the value that the refund was worked out from.
double ReturnDialog::changeQty(int line, double qty)
{
    m_state.setQty(line, qty);
    showAmounts();
    return m_state.line(line).qty;
}

// Reads everything afresh from the state, so it can be called after any quantity change. Whether a
// restock box may be changed is asked again here too, because that answer can change with the
// quantity.
void ReturnDialog::showAmounts()
{
    for (int i = 0; i < m_state.lineCount(); ++i) {
        m_refunds[i]->setText(money(m_state.refund(i)));
        m_restock[i]->setEnabled(m_state.canChangeRestock(i));
    }
    m_total->setText(money(m_state.totalRefund()));
    // Without a chosen line the button gets no action, which disables it, so an empty return
    // cannot be submitted from it.
    primaryButton()->setOnPressed(
        m_state.hasChosenLines() ? std::function<void()>([this] { submit(); }) : nullptr);
}

// Gives true only when the controller reports the return as stored; a controller that has gone
// away counts as a failure.
QCoro::Task<bool> ReturnDialog::save()
{
    QPointer<SalesHistoryController> controller = m_controller;
    if (!controller) {
        co_return false;
    }
    // The dialog can be destroyed while the task is suspended. Both pointers are locals of the
    // coroutine, so they stay valid after the wait even if the members do not.
    QPointer<ReturnDialog> self(this);
    m_state.setBusy(true);
    const bool stored = co_await controller->detail.processReturn(
        m_state.lines(), m_state.reason(), m_state.refundMethod(), m_state.sale());
    // The busy mark is cleared after success and failure alike, but only if the dialog still
    // exists. The result is a local and can be returned either way.
    if (self) {
        m_state.setBusy(false);
    }
    co_return stored;
}

} // namespace zavod
