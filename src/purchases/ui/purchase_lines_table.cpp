/*
 * Shows the lines of a purchase draft as rows and sends the user's edits to the form state. Typing
 * in a quantity or cost field, or a click on remove, calls the state with the line's key; the
 * table shows the outcome only when `render` is called next. `render` matches the rows in
 * `m_byKey` to the draft by key, makes, drops and moves rows as needed, and rewrites names,
 * barcodes and totals. It leaves the input fields alone, except a quantity field whose line has a
 * new revision.
 */
#include "purchases/ui/purchase_lines_table.h"

#include "core/formatting.h"
#include "core/money.h"
#include "core/text_normalize.h"
#include "core/translations.h"
#include "core/ui/auto_direction_text.h"
#include "core/ui/icons.h"
#include "core/ui/scroll_panel.h"
#include "core/ui/theme.h"
#include "products/product_units.h"
#include "purchases/purchase_form_state.h"
#include "purchases/ui/purchase_line_number_field.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

// The relative widths of the product, quantity, unit cost and line total columns.
constexpr int kProductStretch = 4;
// The four stretches add up to 12, so the product column aims at a third of the shared width and
// the quantity at a sixth, as far as minimum sizes allow.
constexpr int kQtyStretch = 2;
constexpr int kCostStretch = 3;
constexpr int kTotalStretch = 3;
// The heading leaves this much room at its end, where the rows have their remove button, so that
// the stretched columns above and below share out a similar width.
constexpr int kRemoveWidth = 36;

QLabel* headingCell(const QString& key, Qt::Alignment alignment = Qt::AlignLeading)
{
    auto* label = new QLabel(trKey(key));
    label->setFont(activeTheme().font(12, QFont::DemiBold));
    setStyleRole(label, u"muted"_s);
    label->setAlignment(alignment | Qt::AlignVCenter);
    return label;
}

} // namespace

// The widgets of one line. `m_byKey` owns the Row itself, while the widgets belong to the Qt
// parent tree: deleting a Row leaves them standing, so `render` has to retire `widget` as well.
struct PurchaseLinesTable::Row {
    QWidget* widget = nullptr;
    QHBoxLayout* line = nullptr;
    AutoDirectionText* name = nullptr;
    QLabel* barcode = nullptr;
    // Keeps the place of the quantity in the row's layout, so that the field inside can be
    // exchanged without moving the other cells.
    QWidget* qtyCell = nullptr;
    PurchaseLineNumberField* qty = nullptr;
    // The line's revision for which `qty` was made; when the state gives another number, `render`
    // replaces the field.
    int qtyRevision = 0;
    PurchaseLineNumberField* cost = nullptr;
    QLabel* total = nullptr;
    QToolButton* remove = nullptr;
};

PurchaseLinesTable::PurchaseLinesTable(PurchaseFormState* state, QWidget* parent)
    : QWidget(parent)
    , m_state(state)
{
    auto* hint = new QLabel(trKey(u"purchases.addLinesHint"_s));
    hint->setObjectName(u"purchaseLinesHint"_s);
    hint->setAlignment(Qt::AlignCenter);
    hint->setWordWrap(true);
    hint->setFont(activeTheme().font(14));
    setStyleRole(hint, u"muted"_s);

    auto* table = new QWidget;
    auto* heading = new QHBoxLayout;
    heading->setContentsMargins(8, 0, 8, 0);
    heading->setSpacing(10);
    heading->addWidget(headingCell(u"purchases.lineProduct"_s), kProductStretch);
    heading->addWidget(headingCell(u"purchases.lineQty"_s), kQtyStretch);
    heading->addWidget(headingCell(u"purchases.lineUnitCost"_s), kCostStretch);
    heading->addWidget(headingCell(u"purchases.lineLineTotal"_s, Qt::AlignTrailing), kTotalStretch);
    heading->addSpacing(kRemoveWidth);
    auto* body = new QWidget;
    m_rows = new QVBoxLayout(body);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(0);
    // The stretch pushes the rows to the top and stays the last item, because `render` inserts
    // each row at its line's index, before it.
    m_rows->addStretch(1);
    auto* scroll = new ScrollPanel(body);
    scroll->setObjectName(u"purchaseLinesScroll"_s);
    scroll->setWidgetResizable(true);
    auto* tableColumn = new QVBoxLayout(table);
    tableColumn->setContentsMargins(0, 0, 0, 0);
    tableColumn->setSpacing(6);
    tableColumn->addLayout(heading);
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFixedHeight(1);
    setStyleRole(line, u"divider"_s);
    tableColumn->addWidget(line);
    tableColumn->addWidget(scroll, 1);

    // Page 0 is the hint and page 1 the table; `render` and `showsHint` count on this order.
    m_stack = new QStackedWidget;
    m_stack->addWidget(hint);
    m_stack->addWidget(table);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_stack);
}

PurchaseLinesTable::~PurchaseLinesTable()
{
    // Frees only the Row records; the widgets are destroyed with the parent tree afterwards.
    qDeleteAll(m_byKey);
}

// Builds the widgets for a new line without placing them: `render` puts the row into the layout
// and into `m_byKey`. The cost text is set only here, so a later change of the line's cost from
// elsewhere does not show in the field.
PurchaseLinesTable::Row* PurchaseLinesTable::makeRow(const PurchaseLineDraft& line)
{
    const AppTheme& theme = activeTheme();
    // The handlers capture this key by value and not the row or its position, so they still
    // address the right line after others were removed or moved.
    const QString key = line.key();
    auto* row = new Row;
    row->widget = new QWidget;
    row->widget->setObjectName(u"purchaseLineRow"_s);
    auto* rowColumn = new QVBoxLayout(row->widget);
    rowColumn->setContentsMargins(0, 0, 0, 0);
    rowColumn->setSpacing(0);
    row->line = new QHBoxLayout;
    row->line->setContentsMargins(8, 8, 8, 8);
    row->line->setSpacing(10);

    auto* productCell = new QWidget;
    auto* productColumn = new QVBoxLayout(productCell);
    productColumn->setContentsMargins(0, 0, 0, 0);
    productColumn->setSpacing(2);
    row->name = new AutoDirectionText(line.displayName());
    row->name->setMaxLines(2);
    row->name->setElide(true);
    row->name->setFont(theme.font(13, QFont::Medium));
    row->barcode = new QLabel;
    row->barcode->setFont(theme.font(11));
    setStyleRole(row->barcode, u"muted"_s);
    productColumn->addWidget(row->name);
    productColumn->addWidget(row->barcode);

    row->qtyCell = new QWidget;
    auto* qtyColumn = new QVBoxLayout(row->qtyCell);
    qtyColumn->setContentsMargins(0, 0, 0, 0);

    row->cost = new PurchaseLineNumberField(formatMoney(line.unitCost, false), u"[0-9.,]"_s);
    row->cost->setObjectName(u"purchaseLineCost"_s);
    connect(row->cost, &PurchaseLineNumberField::edited, this,
        [this, key](const QString& text) { m_state->setLineCostText(key, text); });

    row->total = new QLabel;
    row->total->setFont(theme.font(13, QFont::Bold));
    row->total->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);

    row->remove = new QToolButton;
    row->remove->setObjectName(u"purchaseLineRemove"_s);
    row->remove->setAutoRaise(true);
    row->remove->setIcon(glyphIcon(IconGlyph::trash, theme.scheme.error));
    row->remove->setIconSize(QSize(18, 18));
    row->remove->setFixedWidth(kRemoveWidth);
    row->remove->setToolTip(trKey(u"purchases.removeLine"_s));
    row->remove->setAccessibleName(trKey(u"purchases.removeLine"_s));
    connect(row->remove, &QToolButton::clicked, this, [this, key] { m_state->removeLine(key); });

    row->line->addWidget(productCell, kProductStretch);
    row->line->addWidget(row->qtyCell, kQtyStretch, Qt::AlignVCenter);
    row->line->addWidget(row->cost, kCostStretch, Qt::AlignVCenter);
    row->line->addWidget(row->total, kTotalStretch);
    row->line->addWidget(row->remove, 0, Qt::AlignVCenter);
    rowColumn->addLayout(row->line);
    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    divider->setFixedHeight(1);
    setStyleRole(divider, u"divider"_s);
    rowColumn->addWidget(divider);
    // Comes after `qtyCell` has its layout, which the call uses; as `row->qty` is still null, it
    // only adds the first field.
    renewQtyField(*row, line, m_state->revision(key));
    return row;
}

// Puts a new field showing `line.qty` in place of the old one, because a field takes its text only
// when it is made. Whatever was typed in the old field goes with it.
void PurchaseLinesTable::renewQtyField(Row& row, const PurchaseLineDraft& line, int revision)
{
    if (row.qty) {
        row.qtyCell->layout()->removeWidget(row.qty);
        row.qty->hide();
        // Deferred, so that the field outlives any event of its own that led here.
        row.qty->deleteLater();
    }
    const QString key = line.key();
    row.qty = new PurchaseLineNumberField(plainQtyText(line.qty), u"[0-9.]"_s, unitLabel(line.unit));
    row.qty->setObjectName(u"purchaseLineQty"_s);
    connect(row.qty, &PurchaseLineNumberField::edited, this,
        [this, key](const QString& text) { m_state->setLineQtyText(key, text); });
    row.qtyCell->layout()->addWidget(row.qty);
    // Must be stored along with the new field: with a stale number here, every `render` would
    // replace the field again and wipe what the user is typing.
    row.qtyRevision = revision;
}

void PurchaseLinesTable::render()
{
    const QList<PurchaseLineDraft>& lines = m_state->draft().lines;
    // Runs parallel to `lines`: the key at `i` belongs to the line at `i`. Keys have to be unique,
    // since two lines with the same key would share one row.
    QStringList order;
    for (const PurchaseLineDraft& line : lines) {
        order.append(line.key());
    }
    // Rows of lines that went: a remove button may be the sender, so they leave after its event.
    for (auto it = m_byKey.begin(); it != m_byKey.end();) {
        if (order.contains(it.key())) {
            ++it;
            continue;
        }
        m_rows->removeWidget(it.value()->widget);
        it.value()->widget->hide();
        it.value()->widget->deleteLater();
        // The Row can go at once, unlike its widgets, because the handlers hold only the table and
        // the key.
        delete it.value();
        // `erase` returns the entry that follows, so the loop moves on without an increment.
        it = m_byKey.erase(it);
    }
    for (int i = 0; i < lines.size(); ++i) {
        const PurchaseLineDraft& line = lines.at(i);
        const QString& key = order.at(i);
        Row* row = m_byKey.value(key);
        if (!row) {
            row = makeRow(line);
            m_byKey.insert(key, row);
        } else if (row->qtyRevision != m_state->revision(key)) {
            // Only a new revision renews the field. While the revision stays the same, a
            // half-typed "2." is left as it is and not rewritten from the draft.
            renewQtyField(*row, line, m_state->revision(key));
        }
        // Rows before `i` are already in place. With rows A, B and lines B, A, row B is found at 1
        // and moved to 0, which leaves A at 1, where it belongs. A new row gives -1 and is
        // inserted.
        if (m_rows->indexOf(row->widget) != i) {
            m_rows->removeWidget(row->widget);
            m_rows->insertWidget(i, row->widget);
        }
        row->name->setText(line.displayName());
        const QString barcode = line.barcode.value_or(QString());
        row->barcode->setText(barcode);
        row->barcode->setVisible(!barcode.isEmpty());
        // Taken from the draft and not from the texts in the fields, so it follows the values the
        // state holds.
        row->total->setText(ltrIsolate(formatMoney(line.lineTotal())));
    }
    // Kept because the hash has no order of its own; `rowKeys` answers from it.
    m_order = order;
    m_stack->setCurrentIndex(lines.isEmpty() ? 0 : 1);
}

bool PurchaseLinesTable::showsHint() const
{
    return m_stack->currentIndex() == 0;
}

QStringList PurchaseLinesTable::rowKeys() const
{
    return m_order;
}

// Gives null for an unknown key. Do not keep the pointer across a `render`, which may replace the
// field while the row stays.
PurchaseLineNumberField* PurchaseLinesTable::qtyField(const QString& lineKey) const
{
    const Row* row = m_byKey.value(lineKey);
    return row ? row->qty : nullptr;
}

PurchaseLineNumberField* PurchaseLinesTable::costField(const QString& lineKey) const
{
    const Row* row = m_byKey.value(lineKey);
    return row ? row->cost : nullptr;
}

QString PurchaseLinesTable::nameText(const QString& lineKey) const
{
    const Row* row = m_byKey.value(lineKey);
    return row ? row->name->text() : QString();
}

QString PurchaseLinesTable::barcodeText(const QString& lineKey) const
{
    const Row* row = m_byKey.value(lineKey);
    // `isHidden` tells whether the label itself was hidden for lack of a barcode; `isVisible`
    // would also be false while the window around it is not shown.
    return row && !row->barcode->isHidden() ? row->barcode->text() : QString();
}

QString PurchaseLinesTable::lineTotalText(const QString& lineKey) const
{
    const Row* row = m_byKey.value(lineKey);
    return row ? row->total->text() : QString();
}

QToolButton* PurchaseLinesTable::removeButton(const QString& lineKey) const
{
    const Row* row = m_byKey.value(lineKey);
    return row ? row->remove : nullptr;
}

} // namespace zavod
