/*
 * Draws the controller's open sale and redraws it whenever a watched property changes. The
 * constructor builds the lasting frame once: header, scroll area, holder for the actions and
 * loading overlay. Changes queue render() through the debouncer; it hides the panel when no sale
 * is open, otherwise forgets the old parts, refills the header chips and puts a new body and
 * action bar in place. Several of the builders it calls read the open sale without testing it, so
 * they may run only after render() has done so. Clicks go back to the controller or open a dialog.
 */
#include "sales/ui/sale_detail_panel.h"

#include "core/async.h"
#include "core/formatting.h"
#include "core/money.h"
#include "core/property_watch.h"
#include "core/text_direction.h"
#include "core/text_normalize.h"
#include "core/translations.h"
#include "core/ui/app_button.h"
#include "core/ui/auto_direction_text.h"
#include "core/ui/flow_layout.h"
#include "core/ui/glyph_view.h"
#include "core/ui/icons.h"
#include "core/ui/loading_overlay.h"
#include "core/ui/order_type_chip.h"
#include "core/ui/scroll_panel.h"
#include "core/ui/theme.h"
#include "sales/sale_detail_actions.h"
#include "sales/sales_history_controller.h"
#include "sales/sales_history_types.h"
#include "sales/ui/return_dialog.h"
#include "sales/ui/sale_addons_line.h"
#include "sales/ui/sale_status_chip.h"
#include "sales/ui/void_sale_dialog.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

constexpr int kLabelColumn = 84;
constexpr int kSectionGap = 16;
constexpr int kReprintIcon = 18;

// On the screen's start side, whichever way the text itself reads: a Latin name or an isolated
// amount in an Arabic screen still starts at the right.
void alignToStart(QLabel* label)
{
    label->setAlignment(
        resolveTextAlign(TextAlign::start, QGuiApplication::layoutDirection()) | Qt::AlignVCenter);
}

// The theme's font at a pixel size that may carry a half pixel.
QFont fontAt(qreal pixels, QFont::Weight weight = QFont::Normal)
{
    // The theme is asked for a whole size, then the exact one is set in points: 12.5 rounds to 13
    // for the theme and ends as 12.5 * 0.75 = 9.375 pt.
    QFont font = activeTheme().font(qRound(pixels), weight);
    font.setPointSizeF(pixels * 0.75);
    return font;
}

// The base of the labels below: exact font size, aligned to the start side. It has no parent until
// a layout takes it.
QLabel* text(const QString& value, qreal pixels, QFont::Weight weight = QFont::Normal)
{
    auto* label = new QLabel(value);
    label->setFont(fontAt(pixels, weight));
    alignToStart(label);
    return label;
}

QLabel* muted(const QString& value, qreal pixels, QFont::Weight weight = QFont::Normal)
{
    QLabel* label = text(value, pixels, weight);
    setStyleRole(label, u"muted"_s);
    return label;
}

// Replaces the label's whole style sheet, so a second call overrides the first. The colour is
// written as #rrggbb, which drops any transparency.
void paint(QLabel* label, const QColor& colour)
{
    label->setStyleSheet(u"color: %1;"_s.arg(colour.name()));
}

// Isolated so that sign, digits and currency keep their order inside right-to-left text.
QString money(qint64 amount)
{
    return ltrIsolate(formatMoney(amount));
}

// Overrides the start alignment set by text(). Trailing follows the layout direction, so amounts
// end on the left in a right-to-left screen. Hands back the same label so that calls can be
// nested.
QLabel* atEnd(QLabel* label)
{
    label->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
    return label;
}

// Up to a height of 1 the line itself is returned; above that, a frame of the full height around
// it. divider(16) is a 1 px line in the middle of a 16 px gap.
QFrame* divider(int height = 1)
{
    auto* line = new QFrame;
    line->setFixedHeight(1);
    setStyleRole(line, u"divider"_s);
    if (height <= 1) {
        return line;
    }
    // A thin line centred in a taller gap.
    auto* gap = new QFrame;
    gap->setFixedHeight(height);
    auto* column = new QVBoxLayout(gap);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(line, 0, Qt::AlignVCenter);
    return gap;
}

// A titled block of the body: the title in small muted capitals, then `content`.
QWidget* section(const QString& titleKey, QWidget* content)
{
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    QLabel* title = muted(trKey(titleKey).toUpper(), 11, QFont::Bold);
    // Starts from the font the label already has, so that adding the spacing keeps its size and
    // weight.
    QFont font = title->font();
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    title->setFont(font);
    title->setObjectName(u"sectionTitle"_s);
    column->addWidget(title);
    column->addWidget(content);
    return box;
}

// What an items or payments section shows without rows.
QLabel* emptyLine(const QString& key)
{
    QLabel* label = muted(trKey(key), 12.5);
    QFont font = label->font();
    font.setItalic(true);
    label->setFont(font);
    label->setObjectName(u"saleDetailEmptyLine"_s);
    return label;
}

// Stacks the rows and also appends them to `rows`, the list the panel's accessors return. It does
// not empty that list first: clearParts() must have done so, or rows of the previous drawing would
// stay in front.
QWidget* rowsColumn(QList<QWidget*>* rows, const QList<QWidget*>& made, int spacing)
{
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (QWidget* row : made) {
        layout->addWidget(row);
        rows->append(row);
    }
    return box;
}

// One sold line: name, add-ons, quantity and returned note stacked on the start side, the line
// total on the end side. Add-ons and returned note are left out when there are none.
QWidget* itemRow(const SaleItem& item)
{
    const AppTheme& theme = activeTheme();
    auto* row = new QWidget;
    row->setObjectName(u"saleItemRow"_s);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(12);

    auto* start = new QVBoxLayout;
    start->setSpacing(2);
    // A missing variant and an empty one are treated alike: "Shirt" stays as it is, while "Shirt"
    // with the variant "Blue" reads "Shirt — Blue".
    const QString variant = item.variantName.value_or(QString());
    auto* name = new AutoDirectionText(
        variant.isEmpty() ? item.productName : item.productName + u" \u2014 "_s + variant);
    name->setObjectName(u"saleItemName"_s);
    name->setFont(fontAt(13, QFont::Medium));
    start->addWidget(name);
    if (!item.addons.isEmpty()) {
        start->addWidget(new SaleAddonsLine(item.addons));
    }
    // Quantity and discount are isolated separately, so each keeps its own order while the two
    // follow the direction of the line. The discount gets its minus sign here, as the amount is
    // tested to be positive.
    QString quantity = ltrIsolate(formatQuantity(item.qty) + u" x "_s + formatMoney(item.unitPrice));
    if (item.discountAmount > 0) {
        quantity += u"  "_s + ltrIsolate(u"\u2212"_s + formatMoney(item.discountAmount));
    }
    QLabel* quantityLine = muted(quantity, 11.5);
    quantityLine->setObjectName(u"saleItemQuantity"_s);
    start->addWidget(quantityLine);
    // Compared with a tolerance instead of zero, so a tiny remainder in the returned quantity does
    // not bring up the note.
    if (item.returnedQty > kReturnQtyTolerance) {
        QLabel* returned = text(trKey(u"salesHistory.returnedOf"_s,
                                    {{u"returned"_s, ltrIsolate(formatQuantity(item.returnedQty))},
                                        {u"total"_s, ltrIsolate(formatQuantity(item.qty))}}),
            11, QFont::Medium);
        returned->setObjectName(u"saleItemReturned"_s);
        paint(returned, theme.scheme.error);
        start->addWidget(returned);
    }
    line->addLayout(start, 1);
    QLabel* total = atEnd(text(money(item.lineTotal), 13, QFont::DemiBold));
    total->setObjectName(u"saleItemTotal"_s);
    // Held at the top, level with the name, however many lines stack up beside it.
    line->addWidget(total, 0, Qt::AlignTop);
    return row;
}

QWidget* paymentRow(const SalePayment& payment)
{
    auto* row = new QWidget;
    row->setObjectName(u"salePaymentRow"_s);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(0);
    line->addWidget(new GlyphView(IconGlyph::wallet, 16, [](const AppTheme& t) { return t.scheme.primary; }));
    line->addSpacing(8);
    line->addWidget(text(salesHistoryMethodLabel(payment.method), 12.5));
    // A missing or empty reference leaves out the note together with its dot and spacing.
    const QString reference = payment.reference.value_or(QString());
    if (!reference.isEmpty()) {
        line->addSpacing(6);
        QLabel* note = muted(u"\u00B7 "_s + reference, 11.5);
        note->setObjectName(u"salePaymentReference"_s);
        line->addWidget(note);
    }
    // Takes up the free width, which pushes the amount to the end side.
    line->addStretch(1);
    line->addWidget(atEnd(text(money(payment.amount), 12.5, QFont::DemiBold)));
    return row;
}

} // namespace

// Builds what outlives a redraw, then subscribes, then draws once. Chips, body and action bar are
// not made here: their containers stay empty until render() fills them.
SaleDetailPanel::SaleDetailPanel(SalesHistoryController& controller, QWidget* parent)
    : QFrame(parent)
    , m_controller(&controller)
{
    setObjectName(u"saleDetailPanel"_s);
    setFixedWidth(kPanelWidth);
    const AppTheme& theme = activeTheme();

    auto* content = new QWidget;
    content->setObjectName(u"saleDetailContent"_s);
    setStyleRole(content, u"surface"_s);
    content->setAttribute(Qt::WA_StyledBackground);

    auto* header = new QWidget;
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(16, 14, 8, 12);
    headerRow->setSpacing(8);
    auto* identity = new QVBoxLayout;
    identity->setSpacing(6);
    m_invoice = new QLabel;
    m_invoice->setObjectName(u"saleDetailInvoice"_s);
    m_invoice->setFont(theme.font(theme.titleBar.titleSize, QFont::Bold));
    // Lets the reader select the number with the mouse, to copy it.
    m_invoice->setTextInteractionFlags(Qt::TextSelectableByMouse);
    alignToStart(m_invoice);
    m_chips = new QWidget;
    // Installs itself as the layout of m_chips; renderHeader() fetches it from there, so it must
    // exist before the first render().
    new FlowLayout(m_chips, 6, 4);
    identity->addWidget(m_invoice);
    identity->addWidget(m_chips);
    m_close = new QToolButton;
    m_close->setAutoRaise(true);
    m_close->setIcon(glyphIcon(IconGlyph::close, theme.scheme.onSurfaceVariant));
    m_close->setIconSize(QSize(20, 20));
    m_close->setToolTip(trKey(u"salesHistory.close"_s));
    m_close->setAccessibleName(trKey(u"salesHistory.close"_s));
    headerRow->addLayout(identity, 1);
    headerRow->addWidget(m_close, 0, Qt::AlignTop);

    m_scroll = new ScrollPanel;
    m_scroll->setWidgetResizable(true);

    m_actionsHolder = new QWidget;
    // render() casts the holder's layout back to QHBoxLayout, so changing the type here means
    // changing it there too.
    auto* actionsRow = new QHBoxLayout(m_actionsHolder);
    actionsRow->setContentsMargins(12, 12, 12, 12);

    auto* inner = new QVBoxLayout(content);
    inner->setContentsMargins(0, 0, 0, 0);
    inner->setSpacing(0);
    inner->addWidget(header);
    inner->addWidget(divider());
    inner->addWidget(m_scroll, 1);
    inner->addWidget(divider());
    inner->addWidget(m_actionsHolder);

    // Wraps header, body and actions together; the edge line below is added beside the overlay and
    // is not part of it.
    m_overlay = new LoadingOverlay(content);
    // The line stands on the edge that faces the list, whichever way the screen reads.
    auto* edge = new QFrame;
    edge->setFixedWidth(1);
    setStyleRole(edge, u"divider"_s);
    auto* frame = new QHBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    frame->setSpacing(0);
    frame->addWidget(edge);
    frame->addWidget(m_overlay, 1);

    // Only clears the controller's state. The panel is not hidden here: that happens in render(),
    // once openSale is seen to be empty.
    connect(m_close, &QToolButton::clicked, this, [this] {
        if (m_controller) {
            m_controller->detail.clearDetail();
        }
    });
    // Every detail property that render() and its builders read is listed; one read by a new
    // section has to be added, or its changes will not be drawn.
    m_watches = onAnyChange(
        {&controller.detail.openSale, &controller.detail.detailItems, &controller.detail.detailPayments,
            &controller.detail.detailReturns, &controller.detail.detailCustomer,
            &controller.detail.detailCashierName, &controller.detail.loadingDetail,
            &controller.detail.canProcessReturn, &controller.detail.canVoidSale},
        [this] { scheduleRender(); });
    // The subscriptions report later changes only, so the present state is drawn directly. With no
    // sale open this is also what hides the panel at the start.
    render();
}

void SaleDetailPanel::scheduleRender()
{
    m_render.run([this] { render(); });
}

// Forgets the parts without deleting them; render() deletes the widgets when it replaces the
// chips, the body and the action bar. It has to run before the builders, because rows are appended
// to these lists and a chip or button that is not drawn this time would otherwise leave its
// pointer on a deleted widget.
void SaleDetailPanel::clearParts()
{
    m_statusChip = nullptr;
    m_orderChip = nullptr;
    m_reprint = m_return = m_void = nullptr;
    m_details.clear();
    m_totals.clear();
    m_itemRows.clear();
    m_paymentRows.clear();
    m_returnRows.clear();
}

// Redraws everything from the controller's present state. The order matters: scroll position and
// shown id are read before they are overwritten, and the old parts are forgotten before new ones
// are recorded.
void SaleDetailPanel::render()
{
    if (!m_controller) {
        return;
    }
    const std::optional<Sale>& sale = m_controller->detail.openSale.value();
    setVisible(sale.has_value());
    m_overlay->setLoading(sale && m_controller->detail.loadingDetail.value());
    // Nothing is torn down while hidden: the last body and its sale id stay until a sale is drawn
    // again, so reopening the same sale also returns to the same place.
    if (!sale) {
        return;
    }
    // Redrawn whole on each change; the reader keeps their place in the body.
    const int scrolled = m_scroll->verticalScrollBar()->value();
    // Compared before the id is overwritten. On the first drawing the stored id is still empty.
    const bool sameSale = m_shownSaleId == sale->id;
    m_shownSaleId = sale->id;
    clearParts();
    renderHeader();

    auto* body = new QWidget;
    body->setObjectName(u"saleDetailBody"_s);
    setStyleRole(body, u"surface"_s);
    body->setAttribute(Qt::WA_StyledBackground);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(16, 12, 16, 16);
    column->setSpacing(kSectionGap);
    column->addWidget(detailsBlock());
    column->addWidget(itemsSection());
    column->addWidget(totalsBlock());
    column->addWidget(paymentsSection());
    // This section alone may be null, when the sale has no returns.
    if (QWidget* returns = returnsSection()) {
        column->addWidget(returns);
    }
    column->addStretch(1);
    // The scroll area deletes its previous body here and goes back to the top, which is where a
    // different sale should start.
    m_scroll->setWidget(body);
    if (sameSale) {
        // The new body is laid out on the next pass; only then has the bar its range again.
        QTimer::singleShot(0, this, [this, scrolled] { m_scroll->verticalScrollBar()->setValue(scrolled); });
    }

    auto* actionsRow = static_cast<QHBoxLayout*>(m_actionsHolder->layout());
    // takeAt() only detaches an item, so both the widget and its item are deleted by hand. The
    // stretch from the last drawing has no widget, and deleting null does nothing.
    while (QLayoutItem* item = actionsRow->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    actionsRow->addStretch(1);
    actionsRow->addWidget(actionBar());
}

// Needs an open sale. The label is reused with a new text, while the chips are deleted and made
// again.
void SaleDetailPanel::renderHeader()
{
    const Sale sale = *m_controller->detail.openSale.value();
    m_invoice->setText(ltrIsolate(sale.invoiceNo));
    QLayout* chips = m_chips->layout();
    while (QLayoutItem* item = chips->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // The order type is optional and its pointer stays null without one; the status chip is drawn
    // for each sale.
    if (sale.orderType) {
        m_orderChip = new OrderTypeChip(*sale.orderType);
        chips->addWidget(m_orderChip);
    }
    m_statusChip = new SaleStatusChip(sale.status);
    chips->addWidget(m_statusChip);
}

// Builds the label and value grid. Each translation key does three jobs: it gives the label's
// text, names the value widget and is the key under which detailValue() finds it.
QWidget* SaleDetailPanel::detailsBlock()
{
    const Sale sale = *m_controller->detail.openSale.value();
    const std::optional<Customer>& customer = m_controller->detail.detailCustomer.value();
    QList<std::pair<QString, QString>> rows{
        {u"salesHistory.metaDate"_s, ltrIsolate(formatDateTime(sale.createdAt))},
        {u"salesHistory.metaCashier"_s, m_controller->detail.detailCashierName.value()},
        {u"salesHistory.metaCustomer"_s, customer ? customer->name : trKey(u"salesHistory.walkIn"_s)},
    };
    const QString notes = sale.notes.value_or(QString());
    if (!notes.isEmpty()) {
        rows.append({u"salesHistory.metaNotes"_s, notes});
    }
    auto* block = new QWidget;
    auto* grid = new QGridLayout(block);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(6);
    for (int i = 0; i < rows.size(); ++i) {
        QLabel* label = muted(trKey(rows[i].first), 12.5);
        // One width for all labels makes the values start on the same line, and the top alignment
        // below keeps a label beside the first line of a wrapped value.
        label->setFixedWidth(kLabelColumn);
        QLabel* value = text(rows[i].second, 12.5, QFont::Medium);
        value->setWordWrap(true);
        value->setObjectName(rows[i].first);
        grid->addWidget(label, i, 0, Qt::AlignTop);
        grid->addWidget(value, i, 1);
        m_details.insert(rows[i].first, value);
    }
    grid->setColumnStretch(1, 1);
    return block;
}

QWidget* SaleDetailPanel::itemsSection()
{
    const QList<SaleItem> items = m_controller->detail.detailItems.value();
    // The section stays with a line saying that there are no items, and m_itemRows stays empty as
    // clearParts() left it.
    if (items.isEmpty()) {
        return section(u"salesHistory.sectionItems"_s, emptyLine(u"salesHistory.noItems"_s));
    }
    QList<QWidget*> rows;
    for (const SaleItem& item : items) {
        rows.append(itemRow(item));
    }
    return section(u"salesHistory.sectionItems"_s, rowsColumn(&m_itemRows, rows, 10));
}

QWidget* SaleDetailPanel::totalsBlock()
{
    const Sale sale = *m_controller->detail.openSale.value();
    const AppTheme& theme = activeTheme();
    auto* block = new QWidget;
    auto* rows = new QVBoxLayout(block);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(4);
    // Adds one amount and records its label in m_totals under the translation key, for
    // totalValue(). An emphasised row is larger, bold and in the primary colour.
    const auto addRow = [&](const QString& key, qint64 amount, bool emphasised = false) {
        auto* row = new QHBoxLayout;
        const qreal size = emphasised ? 15 : 13;
        QLabel* label = text(trKey(key), size);
        QLabel* value = atEnd(text(money(amount), size, emphasised ? QFont::Bold : QFont::Medium));
        value->setObjectName(key);
        if (emphasised) {
            paint(label, theme.scheme.primary);
            paint(value, theme.scheme.primary);
        }
        row->addWidget(label, 1);
        row->addWidget(value);
        rows->addLayout(row);
        m_totals.insert(key, value);
    };
    // Tax is shown inside the subtotal: 1000 with 150 of tax reads as 1150. The total further down
    // is the sale's own stored figure, not a sum made here.
    addRow(u"salesHistory.totalSubtotal"_s, sale.subtotal + sale.taxAmount);
    // Stored as a positive figure when it lowers the price, so it is negated for display: 100 is
    // shown as -100. A zero discount gets no row.
    if (sale.discountAmount != 0) {
        addRow(u"salesHistory.totalDiscount"_s, -sale.discountAmount);
    }
    rows->addWidget(divider(16));
    addRow(u"salesHistory.totalTotal"_s, sale.total, true);
    addRow(u"salesHistory.totalPaid"_s, sale.paidAmount);
    if (sale.changeAmount != 0) {
        addRow(u"salesHistory.totalChange"_s, sale.changeAmount);
    }
    return block;
}

QWidget* SaleDetailPanel::paymentsSection()
{
    const QList<SalePayment> payments = m_controller->detail.detailPayments.value();
    // As with the items, an empty list keeps the section and shows a line in place of rows.
    if (payments.isEmpty()) {
        return section(u"salesHistory.sectionPayments"_s, emptyLine(u"salesHistory.noPayments"_s));
    }
    QList<QWidget*> rows;
    for (const SalePayment& payment : payments) {
        rows.append(paymentRow(payment));
    }
    return section(u"salesHistory.sectionPayments"_s, rowsColumn(&m_paymentRows, rows, 6));
}

// Returns null without returns, so the whole section disappears, title included; render() tests
// for that.
QWidget* SaleDetailPanel::returnsSection()
{
    const QList<SaleReturn> returns = m_controller->detail.detailReturns.value();
    if (returns.isEmpty()) {
        return nullptr;
    }
    const AppTheme& theme = activeTheme();
    QList<QWidget*> rows;
    for (const SaleReturn& ret : returns) {
        auto* row = new QWidget;
        row->setObjectName(u"saleReturnRow"_s);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(8);
        auto* start = new QVBoxLayout;
        start->setSpacing(1);
        QLabel* number = text(ltrIsolate(ret.returnNo), 12.5, QFont::DemiBold);
        number->setObjectName(u"saleReturnNo"_s);
        start->addWidget(number);
        start->addWidget(muted(ltrIsolate(formatDateTime(ret.createdAt)) + u" \u00B7 "_s
                + salesHistoryMethodLabel(ret.refundMethod),
            11));
        line->addLayout(start, 1);
        // The minus sign is put inside the isolate with the amount, so it stays in front of the
        // digits in right-to-left text.
        QLabel* amount = atEnd(text(ltrIsolate(u"\u2212"_s + formatMoney(ret.total)), 12.5, QFont::DemiBold));
        amount->setObjectName(u"saleReturnTotal"_s);
        paint(amount, theme.scheme.error);
        line->addWidget(amount);
        auto* reprint = new QToolButton;
        reprint->setObjectName(u"saleReturnReprint"_s);
        reprint->setAutoRaise(true);
        reprint->setIcon(glyphIcon(IconGlyph::copy, theme.scheme.onSurfaceVariant));
        reprint->setIconSize(QSize(kReprintIcon, kReprintIcon));
        reprint->setToolTip(trKey(u"salesHistory.reprintReturnReceipt"_s));
        reprint->setAccessibleName(trKey(u"salesHistory.reprintReturnReceipt"_s));
        // Keeps its own copy of the return: the loop's reference ends with this method, long
        // before a click.
        connect(reprint, &QToolButton::clicked, this, [this, ret] {
            if (m_controller) {
                runDetached(u"SaleDetailController.reprintReturn"_s, m_controller->detail.reprintReturn(ret));
            }
        });
        line->addWidget(reprint);
        rows.append(row);
    }
    return section(u"salesHistory.sectionReturns"_s, rowsColumn(&m_returnRows, rows, 8));
}

// SaleDetailActions decides from the sale, its lines, its returns and the two permission flags.
// `present` settles whether return and void get a button at all, `enabled` whether a button gets
// its handler. Reprint is always placed.
QWidget* SaleDetailPanel::actionBar()
{
    const Sale sale = *m_controller->detail.openSale.value();
    const SaleDetailActions actions = SaleDetailActions::of(sale, m_controller->detail.detailItems.value(),
        m_controller->detail.detailReturns.value(), m_controller->detail.canProcessReturn.value(),
        m_controller->detail.canVoidSale.value());
    auto* bar = new QWidget;
    bar->setObjectName(u"saleDetailActions"_s);
    auto* flow = new FlowLayout(bar, 8, 8);
    // A button whose action is not enabled gets the reason as its tooltip and no handler; the
    // action passed in is then dropped.
    const auto place = [&](AppButton* button, const SaleActionState& state, std::function<void()> action) {
        if (!state.enabled) {
            button->setToolTip(trKey(state.disabledReasonKey));
        } else {
            button->setOnPressed(std::move(action));
        }
        flow->addWidget(button);
    };
    // The handlers hold this guarded copy and a copy of the sale, so a click acts on the sale the
    // bar was drawn for, and does nothing once the controller is gone.
    QPointer<SalesHistoryController> controller = m_controller;
    m_reprint = new AppButton(trKey(u"salesHistory.reprint"_s), AppButtonVariant::secondary);
    m_reprint->setGlyph(IconGlyph::copy);
    place(m_reprint, actions.reprint, [controller, sale] {
        if (controller) {
            runDetached(u"SaleDetailController.reprintSale"_s, controller->detail.reprintSale(sale));
        }
    });
    // When absent, m_return stays null from clearParts(), which is how returnButton() reports a
    // button that was not drawn. The same holds for m_void.
    if (actions.returnGoods.present) {
        m_return = new AppButton(trKey(u"salesHistory.return"_s), AppButtonVariant::primary);
        m_return->setGlyph(IconGlyph::restore);
        place(m_return, actions.returnGoods, [this, controller, sale] {
            if (controller) {
                ReturnDialog::open(controller, sale, window());
            }
        });
    }
    if (actions.voidSale.present) {
        m_void = new AppButton(trKey(u"salesHistory.void"_s), AppButtonVariant::danger);
        m_void->setGlyph(IconGlyph::block);
        place(m_void, actions.voidSale, [this, controller, sale] {
            if (controller) {
                VoidSaleDialog::open(controller, sale, window());
            }
        });
    }
    return bar;
}

} // namespace zavod
