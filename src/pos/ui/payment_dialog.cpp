/*
 * Takes the payment for the current cart, split over one or more rows. `m_state` holds the rows
 * and does the sums; the widgets only write text into it and show its results. Typing updates the
 * state and calls `refresh`, while adding or removing a row goes through `rebuildRows`, which
 * makes the row widgets anew and then refreshes. Completing turns the rows into drafts, sends them
 * to the controller's checkout in a detached coroutine and closes the dialog only if a sale comes
 * back. The controller's customer and busy flag are watched while the dialog lives.
 */
#include "pos/ui/payment_dialog.h"

#include "core/async.h"
#include "core/money.h"
#include "core/notify.h"
#include "core/translations.h"
#include "core/ui/app_button.h"
#include "core/ui/character_filter.h"
#include "core/ui/dialog_runner.h"
#include "core/ui/icons.h"
#include "core/ui/scroll_panel.h"
#include "core/ui/theme.h"
#include "pos/pos_controller.h"

#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

constexpr int kRemoveWidth = 32;
const QColor kSuccessLight{0x2E, 0x7D, 0x32};
const QColor kSuccessDark{0x81, 0xC7, 0x84};

QColor successColor()
{
    // Chosen by theme, as the dark green would be hard to read on a dark background.
    return activeTheme().isDark() ? kSuccessDark : kSuccessLight;
}

IconGlyph methodGlyph(const QString& method)
{
    if (method == u"cash"_s) {
        return IconGlyph::wallet;
    }
    if (method == u"card"_s) {
        return IconGlyph::badge;
    }
    if (method == u"credit"_s) {
        return IconGlyph::person;
    }
    // Any other method, "other" included, falls through to the neutral glyph.
    return IconGlyph::moreVertical;
}

QLabel* textLabel(const QString& text, int size, QFont::Weight weight)
{
    auto* label = new QLabel(text);
    label->setFont(activeTheme().font(size, weight));
    return label;
}

void setTextColor(QLabel* label, const QColor& color)
{
    // This replaces the label's whole style sheet; the font is set separately with `setFont`.
    label->setStyleSheet(u"color: %1;"_s.arg(cssColor(color)));
}

QLabel* fieldCaption(const QString& text)
{
    QLabel* caption = textLabel(text, 12, QFont::Medium);
    setStyleRole(caption, u"muted"_s);
    return caption;
}

// A summary line: the label at the start, the amount at the end.
QWidget* summaryLine(const QString& label, QLabel* amount, QLabel** labelOut = nullptr)
{
    auto* line = new QWidget;
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    auto* caption = new QLabel(label);
    // The caption copies the amount's font, so the amount must have its font before it comes here.
    caption->setFont(amount->font());
    row->addWidget(caption, 1);
    row->addWidget(amount);
    // Handed out only to callers that colour the caption along with the amount.
    if (labelOut) {
        *labelOut = caption;
    }
    return line;
}

} // namespace

PaymentDialog::PaymentDialog(PosController& controller, QWidget* parent)
    : AppDialog(parent)
    , m_controller(&controller)
    , m_state(controller.amountDue())
{
    auto* frame = new QWidget;
    frame->setFixedWidth(kContentWidth);
    content()->addWidget(frame);
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    column->addWidget(buildTitle());
    column->addWidget(buildDuePanel());

    m_rowsHost = new QWidget;
    m_rowsColumn = new QVBoxLayout(m_rowsHost);
    m_rowsColumn->setContentsMargins(0, 0, 0, 0);
    m_rowsColumn->setSpacing(10);
    m_scroll = new ScrollPanel(m_rowsHost);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    column->addWidget(m_scroll);
    column->addWidget(buildAddButtons());

    auto* divider = new QFrame;
    divider->setFixedHeight(1);
    setStyleRole(divider, u"divider"_s);
    column->addWidget(divider);
    column->addWidget(buildSummary());
    column->addWidget(buildActions());

    // The watchers report later changes only, so the first values are filled in by hand: the
    // customer here, and the busy state through `rebuildRows` and `refresh`. That chain touches
    // the summary labels and both action buttons, so they have to be built before it.
    m_customerWatch = controller.customer.addNotifier([this] { updateCustomer(); });
    m_busyWatch = controller.checkoutBusy.addNotifier([this] { updateBusy(); });
    updateCustomer();
    rebuildRows();
}

PaymentDialog::~PaymentDialog() = default;

QWidget* PaymentDialog::buildTitle()
{
    auto* title = new QWidget;
    auto* row = new QHBoxLayout(title);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    auto* icon = new QLabel;
    icon->setPixmap(glyphIcon(IconGlyph::pointOfSale, activeTheme().scheme.primary).pixmap(24, 24));
    row->addWidget(icon);
    row->addWidget(textLabel(trKey(u"pos.payment"_s), 18, QFont::Bold), 1);
    m_customer = textLabel(QString(), 13, QFont::Medium);
    setStyleRole(m_customer, u"muted"_s);
    row->addWidget(m_customer);
    return title;
}

QWidget* PaymentDialog::buildDuePanel()
{
    const AppTheme& theme = activeTheme();
    auto* panel = new QFrame;
    panel->setObjectName(u"amountDuePanel"_s);
    // Matched by object name, because QLabel is itself a QFrame and a plain QFrame rule would also
    // style the two labels inside.
    panel->setStyleSheet(u"QFrame#amountDuePanel { background: %1; border-radius: 12px; }"_s.arg(
        cssColor(theme.scheme.primaryContainer)));
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(2);
    QLabel* label = textLabel(trKey(u"pos.amountDue"_s), 13, QFont::Medium);
    setTextColor(label, theme.scheme.onPrimaryContainer);
    QLabel* amount = textLabel(formatMoney(m_state.amountDue()), 30, QFont::Bold);
    setTextColor(amount, theme.scheme.onPrimaryContainer);
    column->addWidget(label);
    column->addWidget(amount);
    return panel;
}

QWidget* PaymentDialog::buildAddButtons()
{
    auto* host = new QWidget;
    auto* row = new QHBoxLayout(host);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    for (const QString& method : paymentMethods()) {
        auto* button = new AppButton(trKey(u"pos.addMethod"_s, {{u"method"_s, paymentMethodLabel(method)}}),
            AppButtonVariant::secondary);
        button->setGlyph(methodGlyph(method));
        // The method is captured by value, since the handler outlives the loop variable.
        button->setOnPressed([this, method] { addRow(method); });
        row->addWidget(button);
        // Kept with its method so that `addMethodButton` can find it again.
        m_addButtons.append({method, button});
    }
    row->addStretch();
    return host;
}

QWidget* PaymentDialog::buildSummary()
{
    auto* host = new QWidget;
    auto* column = new QVBoxLayout(host);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    m_tendered = textLabel(QString(), 14, QFont::Medium);
    column->addWidget(summaryLine(trKey(u"pos.tendered"_s), m_tendered));
    m_credit = textLabel(QString(), 14, QFont::Medium);
    // The whole line is kept, not just the amount, so that `refresh` can hide caption and figure
    // together.
    m_creditLine = summaryLine(trKey(u"pos.onCredit"_s), m_credit);
    column->addWidget(m_creditLine);
    m_remaining = textLabel(QString(), 14, QFont::DemiBold);
    QLabel* remainingCaption = nullptr;
    m_remainingLine = summaryLine(trKey(u"pos.remaining"_s), m_remaining, &remainingCaption);
    setTextColor(m_remaining, activeTheme().scheme.error);
    setTextColor(remainingCaption, activeTheme().scheme.error);
    column->addWidget(m_remainingLine);
    m_change = textLabel(QString(), 18, QFont::Bold);
    QLabel* changeCaption = nullptr;
    m_changeLine = summaryLine(trKey(u"pos.change"_s), m_change, &changeCaption);
    setTextColor(m_change, successColor());
    setTextColor(changeCaption, successColor());
    column->addWidget(m_changeLine);
    return host;
}

QWidget* PaymentDialog::buildActions()
{
    auto* host = new QWidget;
    auto* row = new QHBoxLayout(host);
    row->setContentsMargins(0, 4, 0, 0);
    row->setSpacing(10);
    m_cancel = new AppButton(trKey(u"pos.cancel"_s), AppButtonVariant::secondary);
    m_cancel->setExpand(true);
    m_complete = new AppButton(trKey(u"pos.completeSale"_s), AppButtonVariant::primary);
    m_complete->setGlyph(IconGlyph::check);
    m_complete->setExpand(true);
    row->addWidget(m_cancel, 1);
    // Completing gets twice the width of cancelling: 300 px to share gives 200 and 100.
    row->addWidget(m_complete, 2);
    return host;
}

PaymentDialog::RowWidgets PaymentDialog::buildRow(int index)
{
    // The index must be in range, and the reference is valid only while the state's rows stay
    // unchanged, so nothing below keeps it in a handler.
    const PaymentRow& row = m_state.rows().at(index);
    RowWidgets widgets;
    widgets.frame = new QFrame;
    setStyleRole(widgets.frame, u"card"_s);
    auto* line = new QHBoxLayout(widgets.frame);
    line->setContentsMargins(12, 10, 8, 10);
    line->setSpacing(10);

    QLabel* method = textLabel(paymentMethodLabel(row.method), 14, QFont::Bold);
    method->setMinimumWidth(70);
    line->addWidget(method, 0, Qt::AlignVCenter);

    auto* amountColumn = new QVBoxLayout;
    amountColumn->setSpacing(4);
    amountColumn->addWidget(fieldCaption(trKey(u"pos.amount"_s)));
    widgets.amount = new QLineEdit;
    widgets.amount->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    widgets.filter = new CharacterFilter(u"[0-9.]"_s, widgets.amount);
    // Filled before `textChanged` is connected, so the first text is not written back to the state
    // and no `refresh` runs while the row is half built.
    widgets.filter->setText(row.amountText);
    widgets.fill = widgets.amount->addAction(
        glyphIcon(IconGlyph::bolt, activeTheme().scheme.primary), QLineEdit::TrailingPosition);
    widgets.fill->setToolTip(trKey(u"pos.fillRemaining"_s));
    connect(widgets.fill, &QAction::triggered, this, [this, index] { fillRemaining(index); });
    // The handlers of a row hold its index, not the row. They are right only until a row is added
    // or removed, which is why `rebuildRows` replaces all of them.
    connect(widgets.amount, &QLineEdit::textChanged, this, [this, index](const QString& text) {
        m_state.setAmountText(index, text);
        refresh();
    });
    amountColumn->addWidget(widgets.amount);
    line->addLayout(amountColumn, 3);

    // Only these two methods get a reference field. Its text goes to the state without a
    // `refresh`, as it does not change any sum.
    if (row.method == u"card"_s || row.method == u"other"_s) {
        auto* referenceColumn = new QVBoxLayout;
        referenceColumn->setSpacing(4);
        referenceColumn->addWidget(fieldCaption(trKey(u"pos.referenceOptional"_s)));
        widgets.reference = new QLineEdit;
        widgets.reference->setFont(activeTheme().font(12));
        if (row.reference) {
            widgets.reference->setText(*row.reference);
        }
        connect(widgets.reference, &QLineEdit::textChanged, this,
            [this, index](const QString& text) { m_state.setReference(index, text); });
        referenceColumn->addWidget(widgets.reference);
        line->addLayout(referenceColumn, 2);
    }

    // The last remaining row cannot be removed, so the dialog offers the button only from two rows
    // on.
    if (m_state.rows().size() > 1) {
        auto* remove = new QToolButton;
        remove->setAutoRaise(true);
        // Clicking remove leaves the keyboard focus where it was.
        remove->setFocusPolicy(Qt::NoFocus);
        remove->setIcon(glyphIcon(IconGlyph::close, activeTheme().scheme.onSurfaceVariant));
        remove->setIconSize(QSize(18, 18));
        remove->setFixedWidth(kRemoveWidth);
        remove->setToolTip(trKey(u"pos.remove"_s));
        connect(remove, &QToolButton::clicked, this, [this, index] { removeRow(index); });
        widgets.remove = remove;
        line->addWidget(remove, 0, Qt::AlignVCenter);
    } else {
        // Keeps the button's room free, so the fields do not spread into it on a single row.
        line->addSpacing(kRemoveWidth);
    }
    return widgets;
}

void PaymentDialog::rebuildRows()
{
    // A row may go from its own remove button's click, so its widgets go once that has returned.
    for (const RowWidgets& row : m_rows) {
        // Hidden at once because the layout skips hidden widgets; otherwise the old rows would
        // still count in the height measured below until they are deleted.
        row.frame->hide();
        row.frame->deleteLater();
    }
    m_rows.clear();
    // All rows are made again, not just the changed one. After removing row 0 of three, the
    // handlers of old row 1 would still write to index 1, which by then is old row 2.
    for (int i = 0; i < int(m_state.rows().size()); ++i) {
        RowWidgets row = buildRow(i);
        m_rowsColumn->addWidget(row.frame);
        // Shown now rather than when the open dialog gets round to it, so the height below counts it.
        row.frame->show();
        m_rows.append(row);
    }
    m_rowsHost->adjustSize();
    // The area grows with its rows up to the limit; past that the panel scrolls and the dialog
    // stops growing.
    m_scroll->setFixedHeight(std::min(kRowsMaxHeight, m_rowsHost->sizeHint().height()));
    refresh();
    adjustSize();
    // The first build happens in the constructor, before there is a shown window to centre.
    if (isVisible()) {
        centerOverWindow();
    }
}

void PaymentDialog::refresh()
{
    // Read once and used three times below, so the line, its visibility and the button's text
    // agree.
    const qint64 change = m_state.change();
    m_tendered->setText(formatMoney(m_state.tendered()));
    m_credit->setText(formatMoney(m_state.onCredit()));
    // The credit, remaining and change lines appear only for amounts above 0, while the tendered
    // line stays visible.
    m_creditLine->setVisible(m_state.onCredit() > 0);
    m_remaining->setText(formatMoney(m_state.remaining()));
    m_remainingLine->setVisible(m_state.remaining() > 0);
    m_change->setText(formatMoney(change));
    m_changeLine->setVisible(change > 0);
    // With change to give back, the button names that amount, so the cashier sees it before
    // pressing.
    m_complete->setText(change > 0 ? trKey(u"pos.chargeWithChange"_s, {{u"amount"_s, formatMoney(change)}})
                                   : trKey(u"pos.completeSale"_s));
    updateBusy();
}

void PaymentDialog::updateCustomer()
{
    // Without a controller or a chosen customer the title shows the walk-in text.
    const std::optional<Customer> customer
        = m_controller ? m_controller->customer.value() : std::optional<Customer>();
    m_customer->setText(customer ? customer->name : trKey(u"pos.walkIn"_s));
}

void PaymentDialog::updateBusy()
{
    const bool busy = m_controller && m_controller->checkoutBusy.value();
    m_complete->setLoading(busy);
    // The handler is present only while the state allows completing, so `refresh` has to run after
    // each change to an amount. Spelling out `std::function` gives both branches one type.
    m_complete->setOnPressed(m_state.canComplete() ? std::function<void()>([this] { complete(); }) : nullptr);
    // While the checkout runs the cancel button has no handler, so it cannot close the dialog in
    // the middle of a sale.
    m_cancel->setOnPressed(busy ? std::function<void()>() : [this] { reject(); });
}

void PaymentDialog::keyPressEvent(QKeyEvent* event)
{
    // Enter is offered to the complete button first; keys it does not take go on to the dialog's
    // own handling.
    if (clickOnEnter(*m_complete, event)) {
        return;
    }
    AppDialog::keyPressEvent(event);
}

void PaymentDialog::addRow(const QString& method)
{
    // The state is changed first, because `rebuildRows` makes its widgets from it. `removeRow`
    // keeps the same order.
    m_state.addRow(method);
    rebuildRows();
}

void PaymentDialog::removeRow(int row)
{
    m_state.removeRow(row);
    rebuildRows();
}

void PaymentDialog::fillRemaining(int row)
{
    // The state works out the amount, and its text is then copied into the field; `m_rows` and the
    // state's rows share the same indexes.
    m_state.fillRemaining(row);
    m_rows.at(row).filter->setText(m_state.rows().at(row).amountText);
    // If the field already held that text, `textChanged` does not fire, so the sums are refreshed
    // here as well.
    refresh();
}

void PaymentDialog::complete()
{
    // The drafts can be empty although rows are shown; the cashier is then told to enter an amount
    // and no checkout starts.
    const QList<PaymentDraft> payments = m_state.drafts();
    if (payments.isEmpty()) {
        // Withdrawn with the checkout's own errors once a sale is stored.
        showNotification({NotificationKind::error, trKey(u"pos.notify.checkoutTitle"_s),
            trKey(u"pos.msg.addPaymentAmount"_s), topicOf(this, "PaymentDialog")});
        return;
    }
    runDetached(u"PaymentDialog.complete"_s, completeWith(payments));
}

QCoro::Task<> PaymentDialog::completeWith(QList<PaymentDraft> payments)
{
    // The busy flag is tested again here, since the complete button keeps its handler during a
    // checkout; a second press must not send the payments twice.
    if (!m_controller || m_controller->checkoutBusy.value()) {
        co_return;
    }
    QPointer<PaymentDialog> self(this);
    // Taken before the wait, because `this` may no longer exist afterwards.
    const QString topic = topicOf(this, "PaymentDialog");
    const std::optional<Sale> sale = co_await m_controller->checkout(std::move(payments));
    // Uses only locals, so earlier errors are withdrawn even if the dialog is gone by now.
    if (sale) {
        withdrawErrors(topic);
    }
    // `stillAlive` comes first, as `isVisible` needs a living dialog. Without a sale the dialog
    // stays open with its rows, so the cashier can correct them.
    if (stillAlive(self) && sale && isVisible()) {
        accept();
    }
}

AppButton* PaymentDialog::addMethodButton(const QString& method) const
{
    for (const auto& [name, button] : m_addButtons) {
        if (name == method) {
            return button;
        }
    }
    // Null for a method that has no button.
    return nullptr;
}

QString PaymentDialog::customerText() const
{
    return m_customer->text();
}

QString PaymentDialog::tenderedText() const
{
    return m_tendered->text();
}

QString PaymentDialog::onCreditText() const
{
    // `isVisibleTo` asks whether the line would show if the dialog did, so the text can be read
    // before the dialog is on screen; a plain `isVisible` would be false then. A hidden line gives
    // an empty string.
    return m_creditLine->isVisibleTo(this) ? m_credit->text() : QString();
}

QString PaymentDialog::remainingText() const
{
    return m_remainingLine->isVisibleTo(this) ? m_remaining->text() : QString();
}

QString PaymentDialog::changeText() const
{
    return m_changeLine->isVisibleTo(this) ? m_change->text() : QString();
}

void PaymentDialog::showEvent(QShowEvent* event)
{
    // The base handles the event first, so that focus handed out during it is cleared as well.
    AppDialog::showEvent(event);
    // The cashier starts by choosing what to change, not typing into the first amount.
    if (QWidget* focused = focusWidget()) {
        focused->clearFocus();
    }
}

QCoro::Task<> showPaymentDialog(PosController& controller, QWidget* parent)
{
    if (!parent) {
        parent = QApplication::activeWindow();
    }
    const QPointer<PaymentDialog> dialog = new PaymentDialog(controller, parent);
    // Resumes once the dialog has finished. The result is not passed on, so a caller that needs to
    // know whether a sale was made has to learn it from the controller.
    co_await runDialog(QPointer<QDialog>(dialog.get()));
}

} // namespace zavod
