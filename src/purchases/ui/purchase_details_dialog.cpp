/*
 * Lays out a dialog for one purchase once, in the constructor, and fills it from a state object.
 * render() redraws the header, the line grid, the totals and the buttons from the state's
 * properties, and changes to the watched properties schedule it again. Button presses go the other
 * way and start coroutines on the state. The watches are set before the state is opened, and
 * done() closes the state before the dialog finishes. The methods that read drawn texts back
 * depend on the layout shapes the render methods build.
 */
#include "purchases/ui/purchase_details_dialog.h"

#include "core/async.h"
#include "core/formatting.h"
#include "core/money.h"
#include "core/property_watch.h"
#include "core/text_normalize.h"
#include "core/translations.h"
#include "core/ui/app_button.h"
#include "core/ui/auto_direction_text.h"
#include "core/ui/dialog_runner.h"
#include "core/ui/icons.h"
#include "core/ui/outside_click_closer.h"
#include "core/ui/progress_ring.h"
#include "core/ui/scroll_panel.h"
#include "core/ui/theme.h"
#include "purchases/purchase_details_state.h"
#include "purchases/purchases_controller.h"
#include "purchases/ui/purchase_chips.h"
#include "purchases/ui/purchase_payment_dialog.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

// These serve both as insert positions in m_body and as the values compared with its current
// index, so the progress page has to be inserted first.
constexpr int kProgressPage = 0;
constexpr int kContentPage = 1;

QFrame* divider()
{
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFixedHeight(1);
    setStyleRole(line, u"divider"_s);
    return line;
}

// The text without the direction isolates the amounts are wrapped in.
QString stripBidiMarks(QString text)
{
    // U+2066 to U+2069 are the three isolate openers and their closing mark, so an isolated -500
    // comes back as plain -500. Other direction marks, such as U+200E, lie outside the range and
    // stay.
    text.removeIf([](QChar c) { return c.unicode() >= 0x2066 && c.unicode() <= 0x2069; });
    return text;
}

// Empties a layout with everything nested in it but keeps the layout itself for refilling. The
// render methods call it first, or each render would add new widgets beside the old ones.
void clearLayout(QLayout* layout)
{
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // A layout item does not own its widget, so deleting the item alone would leave the
            // widget behind. The deletion waits until control returns to the event loop.
            widget->deleteLater();
        }
        // For a nested layout, item and inner are the same object. Its widgets have to go first,
        // because the delete below destroys the layout but not the widgets it arranged.
        if (QLayout* inner = item->layout()) {
            clearLayout(inner);
        }
        delete item;
    }
}

QLabel* cellLabel(const QString& text, bool end, const QFont& font)
{
    auto* label = new QLabel(text);
    label->setFont(font);
    label->setAlignment((end ? Qt::AlignTrailing : Qt::AlignLeading) | Qt::AlignVCenter);
    return label;
}

} // namespace

PurchaseDetailsDialog::PurchaseDetailsDialog(
    PurchasesController& controller, Purchase purchase, QWidget* parent)
    : AppDialog(parent)
{
    const AppTheme& theme = activeTheme();
    m_state = new PurchaseDetailsDialogState(
        controller, std::move(purchase),
        [this](qint64 remaining) { return showPurchasePaymentDialog(remaining, this); }, {}, this);
    new OutsideClickCloser(this);
    setWindowTitle(trKey(u"purchases.title"_s));
    // Sized to the window rather than to the content (see `fitToWindow`).
    content()->setSizeConstraint(QLayout::SetDefaultConstraint);

    m_title = new QLabel;
    m_title->setObjectName(u"purchaseNumber"_s);
    m_title->setFont(theme.font(20, QFont::Bold));
    m_chips = new QHBoxLayout;
    m_chips->setSpacing(6);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(12);
    titleRow->addWidget(m_title);
    titleRow->addLayout(m_chips);
    titleRow->addStretch(1);
    m_subtitle = new QLabel;
    m_subtitle->setFont(theme.font(13));
    setStyleRole(m_subtitle, u"muted"_s);
    m_invoice = new QLabel;
    m_invoice->setFont(theme.font(13));
    setStyleRole(m_invoice, u"muted"_s);
    auto* identity = new QVBoxLayout;
    identity->setSpacing(4);
    identity->addLayout(titleRow);
    identity->addWidget(m_subtitle);
    identity->addWidget(m_invoice);
    m_close = new QToolButton;
    m_close->setAutoRaise(true);
    m_close->setIcon(glyphIcon(IconGlyph::close, theme.scheme.onSurfaceVariant));
    m_close->setIconSize(QSize(20, 20));
    m_close->setToolTip(trKey(u"purchases.close"_s));
    connect(m_close, &QToolButton::clicked, this, &PurchaseDetailsDialog::reject);
    auto* header = new QHBoxLayout;
    header->addLayout(identity, 1);
    header->addWidget(m_close, 0, Qt::AlignTop);

    // The lines, then the notes beside the totals.
    auto* linesBox = new QFrame;
    setStyleRole(linesBox, u"card"_s);
    m_lines = new QGridLayout(linesBox);
    m_lines->setContentsMargins(12, 10, 12, 10);
    m_lines->setHorizontalSpacing(12);
    m_lines->setVerticalSpacing(8);
    // Shares of the width, 13 in all, of which the product name takes 5. The four columns must
    // match those renderLines() fills and lineTexts() reads.
    const int stretches[] = {5, 2, 3, 3};
    for (int column = 0; column < 4; ++column) {
        m_lines->setColumnStretch(column, stretches[column]);
    }
    auto* notesCaption = new QLabel(trKey(u"purchases.notes"_s));
    notesCaption->setFont(theme.font(12, QFont::DemiBold));
    m_notes = new QLabel;
    m_notes->setWordWrap(true);
    m_notes->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* notesColumn = new QVBoxLayout;
    notesColumn->setSpacing(4);
    notesColumn->addWidget(notesCaption);
    notesColumn->addWidget(m_notes);
    notesColumn->addStretch(1);
    auto* totalsBox = new QFrame;
    setStyleRole(totalsBox, u"card"_s);
    totalsBox->setFixedWidth(kTotalsWidth);
    m_totals = new QVBoxLayout(totalsBox);
    m_totals->setContentsMargins(14, 12, 14, 12);
    m_totals->setSpacing(6);
    auto* below = new QHBoxLayout;
    below->setSpacing(16);
    below->addLayout(notesColumn, 1);
    below->addWidget(totalsBox, 0, Qt::AlignTop);
    auto* scrolled = new QWidget;
    auto* scrolledColumn = new QVBoxLayout(scrolled);
    scrolledColumn->setContentsMargins(0, 12, 0, 12);
    scrolledColumn->setSpacing(16);
    scrolledColumn->addWidget(linesBox);
    scrolledColumn->addLayout(below);
    scrolledColumn->addStretch(1);
    auto* scroll = new ScrollPanel(scrolled);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);

    auto* progress = new QWidget;
    auto* progressColumn = new QVBoxLayout(progress);
    progressColumn->addStretch(1);
    progressColumn->addWidget(new ProgressRing(32, 3), 0, Qt::AlignHCenter);
    progressColumn->addStretch(1);
    m_body = new QStackedWidget;
    m_body->insertWidget(kProgressPage, progress);
    m_body->insertWidget(kContentPage, scroll);
    m_body->setMinimumHeight(240);

    m_print = new AppButton(trKey(u"purchases.printOrder"_s), AppButtonVariant::secondary);
    m_print->setGlyph(IconGlyph::receipt);
    m_cancel = new AppButton(trKey(u"purchases.cancelPurchase"_s), AppButtonVariant::danger);
    m_cancel->setGlyph(IconGlyph::block);
    m_payment = new AppButton(trKey(u"purchases.recordPayment"_s), AppButtonVariant::primary);
    m_payment->setGlyph(IconGlyph::wallet);
    auto* actions = new QHBoxLayout;
    actions->setContentsMargins(0, 12, 0, 0);
    actions->setSpacing(8);
    actions->addWidget(m_print);
    actions->addStretch(1);
    actions->addWidget(m_cancel);
    actions->addWidget(m_payment);

    content()->addLayout(header);
    content()->addSpacing(12);
    content()->addWidget(divider());
    content()->addWidget(m_body, 1);
    content()->addWidget(divider());
    content()->addLayout(actions);

    PurchaseDetailsDialogState& state = *m_state;
    // A QPropertyNotifier stops watching when it is destroyed, so the returned ones are kept as
    // long as the dialog. They are registered before open() so that changes made while opening are
    // seen.
    m_watches = onAnyChange(
        {&state.purchase, &state.lines, &state.products, &state.loading, &state.busy, &state.canManage},
        [this] { scheduleRender(); });
    // The notifiers report later changes only, so the first drawing is done by hand.
    render();
    state.open();
}

PurchaseDetailsDialog::~PurchaseDetailsDialog() = default;

void PurchaseDetailsDialog::showEvent(QShowEvent* event)
{
    fitToWindow();
    AppDialog::showEvent(event);
}

void PurchaseDetailsDialog::done(int result)
{
    // QDialog's accept() and reject() both end in done(), so closing the state here covers either
    // way out.
    m_state->close();
    AppDialog::done(result);
}

// Takes the smaller of the size limit and the parent window less its margins, for width and height
// separately. An 800 by 600 window leaves 672 by 528, which is used; a 1400 by 900 one leaves 1272
// by 828, so the limit of 760 by 680 holds. Without a parent the limit applies as it is.
void PurchaseDetailsDialog::fitToWindow()
{
    // The full room, so that the dialog neither grows nor jumps when its lines arrive.
    QSize room(kMaxWidth, kMaxHeight);
    if (const QWidget* window = parentWidget() ? parentWidget()->window() : nullptr) {
        room = room.boundedTo(window->size() - QSize(2 * kSideMargin, 2 * kEndMargin));
    }
    setFixedSize(room);
}

// The watches call this rather than render(), because one action can change several properties and
// each render rebuilds the chips, cells and totals.
void PurchaseDetailsDialog::scheduleRender()
{
    m_render.run([this] { render(); });
}

void PurchaseDetailsDialog::render()
{
    renderHeader();
    renderLines();
    renderTotals();
    const PurchaseDetailsDialogState& state = *m_state;
    const bool busy = state.busy.value();
    m_body->setCurrentIndex(state.loading.value() ? kProgressPage : kContentPage);
    m_close->setEnabled(!busy);

    // The buttons store these handlers and may run them after the state is gone, so each press
    // tests a guarded pointer first.
    QPointer<PurchaseDetailsDialogState> target(m_state);
    // An empty function leaves the button without an action while another one is running.
    m_print->setOnPressed(busy ? std::function<void()>() : [target] {
        if (target) {
            runDetached(u"PurchaseDetailsDialogState.printPurchase"_s, target->printPurchase());
        }
    });
    const bool writes = state.offersWriteActions();
    m_cancel->setVisible(writes);
    m_payment->setVisible(writes);
    m_cancel->setOnPressed(busy || !writes ? std::function<void()>() : [target] {
        if (target) {
            runDetached(u"PurchaseDetailsDialogState.confirmCancel"_s, target->confirmCancel());
        }
    });
    // The spinner shows while an action runs; the button stays off while nothing is owed.
    m_payment->setLoading(busy);
    m_payment->setOnPressed(!writes || !state.canPay() ? std::function<void()>() : [target] {
        if (target) {
            runDetached(u"PurchaseDetailsDialogState.recordPayment"_s, target->recordPayment());
        }
    });
}

void PurchaseDetailsDialog::renderHeader()
{
    const Purchase purchase = m_state->purchase.value();
    m_title->setText(purchase.purchaseNo);
    clearLayout(m_chips);
    m_chips->addWidget(new PurchaseStatusChip(purchase.status));
    m_chips->addWidget(new PurchasePaymentChip(purchase.total, purchase.paidAmount));
    // A fallback for when the controller is gone: a purchase with a supplier id reads as an
    // unknown supplier, one without as walk-in cash. Otherwise the controller's label replaces it.
    QString supplier
        = purchase.supplierId ? trKey(u"purchases.unknownSupplier"_s) : trKey(u"purchases.walkInCash"_s);
    if (PurchasesController* controller = m_state->controller()) {
        supplier = controller->supplierLabel(purchase.supplierId);
    }
    // Isolated, so that an Arabic name does not turn an English line around, nor the other way.
    m_subtitle->setText(
        firstStrongIsolate(supplier) + u" \u00B7 "_s + ltrIsolate(formatDateTime(purchase.receivedAt)));
    const QString invoice = purchase.invoiceRef.value_or(QString()).trimmed();
    m_invoice->setText(trKey(u"purchases.supplierInvoiceLabel"_s) + u": "_s + firstStrongIsolate(invoice));
    m_invoice->setVisible(!invoice.isEmpty());
    const QString notes = purchase.notes.value_or(QString()).trimmed();
    m_notes->setText(notes.isEmpty() ? u"\u2014"_s : notes);
}

void PurchaseDetailsDialog::renderLines()
{
    // The cells go, but QGridLayout keeps its row count, so after a longer list the grid still
    // reports the old number of rows. lineTexts() allows for that.
    clearLayout(m_lines);
    const AppTheme& theme = activeTheme();
    const QFont headFont = theme.font(12, QFont::DemiBold);
    const QStringList heads{trKey(u"purchases.lineProduct"_s), trKey(u"purchases.lineQty"_s),
        trKey(u"purchases.lineUnitCost"_s), trKey(u"purchases.lineLineTotal"_s)};
    for (int column = 0; column < heads.size(); ++column) {
        QLabel* head = cellLabel(heads[column], column > 0, headFont);
        setStyleRole(head, u"muted"_s);
        m_lines->addWidget(head, 0, column);
    }
    const QFont cellFont = theme.font(theme.dataTable.cellTextSize);
    const QFont totalFont = theme.font(theme.dataTable.cellTextSize, QFont::DemiBold);
    int row = 1;
    for (const PurchaseItem& line : m_state->lines.value()) {
        auto* name = new AutoDirectionText(m_state->lineLabel(line));
        name->setFont(cellFont);
        name->setMaxLines(2);
        name->setElide(true);
        name->setObjectName(u"lineLabel"_s);
        m_lines->addWidget(name, row, 0);
        m_lines->addWidget(cellLabel(ltrIsolate(plainQtyText(line.qty)), true, cellFont), row, 1);
        m_lines->addWidget(cellLabel(ltrIsolate(formatMoney(line.unitCost)), true, cellFont), row, 2);
        m_lines->addWidget(cellLabel(ltrIsolate(formatMoney(line.lineTotal)), true, totalFont), row, 3);
        ++row;
    }
}

void PurchaseDetailsDialog::renderTotals()
{
    clearLayout(m_totals);
    const Purchase purchase = m_state->purchase.value();
    const AppTheme& theme = activeTheme();
    const auto addRow = [this, &theme](const QString& labelKey, qint64 amount, bool strong) {
        // Each row is a nested layout with the label first and the amount second, the order
        // totalRows() relies on.
        auto* row = new QHBoxLayout;
        const QFont font = strong ? theme.font(15, QFont::Bold) : theme.font(13);
        auto* label = new QLabel(trKey(labelKey));
        label->setFont(font);
        auto* value = new QLabel(ltrIsolate(formatMoney(amount)));
        value->setFont(font);
        value->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
        row->addWidget(label, 1);
        row->addWidget(value);
        m_totals->addLayout(row);
    };
    // Tax has no row of its own and is counted into this one: a subtotal of 10000 with tax of 1500
    // shows as the formatted 11500. The total further down is the stored figure and is not worked
    // out from these rows.
    addRow(u"purchases.subtotal"_s, purchase.subtotal + purchase.taxAmount, false);
    if (purchase.discountAmount >= 1) {
        addRow(u"purchases.discount"_s, -purchase.discountAmount, false);
    }
    m_totals->addWidget(divider());
    addRow(u"purchases.total"_s, purchase.total, true);
    addRow(u"purchases.colPaid"_s, purchase.paidAmount, false);
    // A total of 11000 with 4000 paid leaves 7000. With 12000 paid the difference is -1000, which
    // is raised to 0, so an overpaid purchase shows nothing due.
    addRow(u"purchases.balanceDue"_s, std::max<qint64>(0, purchase.total - purchase.paidAmount), true);
}

QStringList PurchaseDetailsDialog::chipLabels() const
{
    QStringList labels;
    for (int i = 0; i < m_chips->count(); ++i) {
        if (auto* chip = qobject_cast<PurchaseChip*>(m_chips->itemAt(i)->widget())) {
            labels.append(chip->label());
        }
    }
    return labels;
}

QList<QStringList> PurchaseDetailsDialog::lineTexts() const
{
    QList<QStringList> rows;
    // Starts below the captions in row 0. If five lines were drawn and then two, rowCount() stays
    // at 6 and rows 3 to 5 yield no cells.
    for (int row = 1; row < m_lines->rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < 4; ++column) {
            QLayoutItem* item = m_lines->itemAtPosition(row, column);
            QWidget* widget = item ? item->widget() : nullptr;
            // The product name is returned as its widget holds it, while the figures lose the
            // isolates added for drawing.
            if (auto* text = qobject_cast<AutoDirectionText*>(widget)) {
                cells.append(text->text());
            } else if (auto* label = qobject_cast<QLabel*>(widget)) {
                cells.append(stripBidiMarks(label->text()));
            }
        }
        if (!cells.isEmpty()) {
            rows.append(cells);
        }
    }
    return rows;
}

QList<QStringList> PurchaseDetailsDialog::totalRows() const
{
    QList<QStringList> rows;
    for (int i = 0; i < m_totals->count(); ++i) {
        QLayout* row = m_totals->itemAt(i)->layout();
        // The divider is a widget item, so its layout is null and it is passed over. Rows with a
        // label and an amount remain.
        if (!row || row->count() < 2) {
            continue;
        }
        const auto* label = qobject_cast<QLabel*>(row->itemAt(0)->widget());
        const auto* value = qobject_cast<QLabel*>(row->itemAt(1)->widget());
        if (label && value) {
            rows.append({label->text(), stripBidiMarks(value->text())});
        }
    }
    return rows;
}

bool PurchaseDetailsDialog::showsProgress() const
{
    // Reads the page as drawn, so a change of loading shows here only once render() has run.
    return m_body->currentIndex() == kProgressPage;
}

// The constructor takes the purchase by value, so the dialog works on its own copy and the
// caller's need not outlive this call.
void showPurchaseDetails(PurchasesController& controller, const Purchase& purchase, QWidget* parent)
{
    runDialogDetached(u"PurchaseDetailsDialog"_s, new PurchaseDetailsDialog(controller, purchase, parent));
}

} // namespace zavod
