/*
 * Lays out the purchases screen and keeps it in step with its controller. Input goes one way: the
 * search, the paging and the row clicks of the table call the controller. The results come back
 * the other way, as property changes that schedule a render(), which fills the table from the
 * controller's current values. The new purchase button follows the permission on a path of its own
 * and starts a form opener that is installed once for the whole program, so the view does not
 * depend on the form.
 */
#include "purchases/ui/purchases_view.h"

#include "core/async.h"
#include "core/formatting.h"
#include "core/money.h"
#include "core/property_watch.h"
#include "core/text_normalize.h"
#include "core/translations.h"
#include "core/ui/app_button.h"
#include "core/ui/app_data_table.h"
#include "core/ui/auto_direction_text.h"
#include "core/ui/search_field.h"
#include "core/ui/theme.h"
#include "navigation/ui/main_layout.h"
#include "purchases/purchases_controller.h"
#include "purchases/ui/purchase_chips.h"
#include "purchases/ui/purchase_details_dialog.h"
#include "purchases/ui/purchase_filter_bar.h"

#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

#include <utility>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

enum Column { numberColumn, supplierColumn, dateColumn, totalColumn, paidColumn, statusColumn };

// Created on first use and empty until setPurchaseFormOpener() assigns it. The reference is what
// lets the setter replace the stored function.
PurchaseFormOpener& installedOpener()
{
    static PurchaseFormOpener opener;
    return opener;
}

// The order here must match the order in which render() appends its cells, as nothing but position
// ties a cell to its heading.
QList<DataColumn> purchaseColumns()
{
    QList<DataColumn> columns{
        {trKey(u"purchases.colPurchaseNo"_s), ColumnSize::medium},
        {trKey(u"purchases.colSupplier"_s), ColumnSize::large},
        {trKey(u"purchases.colDate"_s), ColumnSize::medium},
        {trKey(u"purchases.colTotal"_s), ColumnSize::medium, true},
        {trKey(u"purchases.colPaid"_s), ColumnSize::medium, true},
        {trKey(u"purchases.colStatus"_s), ColumnSize::medium},
    };
    // The columns keep their designed widths: below 900 px the table scrolls sideways.
    constexpr int kMedium = 145;
    // The large column gets what five medium ones leave: 900 - 5 * 145 = 175, so the minimum
    // widths add up to exactly 900. Adding or removing a medium column means changing the 5.
    constexpr int kLarge = PurchasesView::kMinimumTableWidth - 5 * kMedium;
    for (DataColumn& column : columns) {
        column.minimumWidth = column.size == ColumnSize::large ? kLarge : kMedium;
    }
    return columns;
}

QWidget* supplierCell(const QString& name)
{
    auto* cell = new AutoDirectionText(name);
    cell->setFont(activeTheme().font(activeTheme().dataTable.cellTextSize));
    cell->setMaxLines(2);
    cell->setElide(true);
    // The cell cuts a name after two lines, so the tooltip carries the whole of it.
    cell->setToolTip(name);
    return cell;
}

// The paid amount and, while something is owed on a purchase that stands, what is due under it.
QWidget* paidCell(const Purchase& purchase)
{
    auto* cell = new QWidget;
    auto* column = new QVBoxLayout(cell);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* paid = new QLabel(ltrIsolate(formatMoney(purchase.paidAmount)));
    paid->setObjectName(u"paidAmount"_s);
    paid->setFont(activeTheme().font(activeTheme().dataTable.cellTextSize));
    paid->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
    // This stretch and the one at the end keep the text centred in the row, whether there are one
    // or two lines.
    column->addStretch(1);
    column->addWidget(paid);
    // With a total of 1000 and 400 paid, 600 is due and gets a line. Paid in full gives 0 and
    // overpaid a negative number, and neither shows one; nor does a cancelled purchase, whatever
    // is unpaid.
    const qint64 due = purchase.total - purchase.paidAmount;
    if (due > 0 && purchase.status != u"cancelled"_s) {
        auto* dueLine
            = new QLabel(trKey(u"purchases.dueAmount"_s, {{u"amount"_s, ltrIsolate(formatMoney(due))}}));
        dueLine->setObjectName(u"dueAmount"_s);
        dueLine->setFont(activeTheme().font(11));
        dueLine->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
        dueLine->setStyleSheet(u"color: #9A5B00;"_s);
        column->addWidget(dueLine);
    }
    column->addStretch(1);
    return cell;
}

// The opener is taken by value so that the coroutine's frame keeps it alive until the form is
// done, even if another one is installed meanwhile. Its result is dropped, since the list is
// refreshed through the controller's properties.
QCoro::Task<> runOpener(PurchaseFormOpener opener, QPointer<PurchasesController> controller, QWidget* parent)
{
    if (controller) {
        co_await opener(*controller, parent);
    }
}

} // namespace

void PurchasesView::setPurchaseFormOpener(PurchaseFormOpener opener)
{
    // openPurchaseForm() reads the stored opener on each call, so a new one counts from the next
    // press.
    installedOpener() = std::move(opener);
}

// The controller is held through a guarded pointer, since the view does not own it; the handlers
// below check it before each use.
PurchasesView::PurchasesView(PurchasesController& controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(&controller)
{
    m_new = new AppButton(trKey(u"purchases.newPurchase"_s));
    m_new->setGlyph(IconGlyph::add);

    m_filters = new PurchaseFilterBar(controller);
    auto* filterStrip = new QWidget;
    auto* filterRow = new QVBoxLayout(filterStrip);
    filterRow->setContentsMargins(16, 12, 16, 12);
    filterRow->addWidget(m_filters);
    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    divider->setFixedHeight(1);
    setStyleRole(divider, u"divider"_s);
    m_table = new AppDataTable(purchaseColumns());
    m_table->setMinimumTableWidth(kMinimumTableWidth);
    // Starts with the controller's present search, so a view made later shows the text its list is
    // already filtered by.
    m_table->enableSearch(trKey(u"purchases.searchHint"_s), controller.search.value());

    auto* body = new QWidget;
    setStyleRole(body, u"page"_s);
    body->setAttribute(Qt::WA_StyledBackground);
    auto* bodyColumn = new QVBoxLayout(body);
    bodyColumn->setContentsMargins(0, 0, 0, 0);
    bodyColumn->setSpacing(0);
    bodyColumn->addWidget(filterStrip);
    bodyColumn->addWidget(divider);
    bodyColumn->addWidget(m_table, 1);
    auto* frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    frame->addWidget(new MainLayout(trKey(u"purchases.title"_s), body, {m_new}));

    connect(m_table, &AppDataTable::searchChanged, this, [this](const QString& text) {
        if (m_controller) {
            runDetached(u"PurchasesController.setSearch"_s, m_controller->setSearch(text));
        }
    });
    connect(m_table, &AppDataTable::pageRequested, this, [this](int page) {
        if (m_controller) {
            runDetached(u"PurchasesController.goToPage"_s, m_controller->goToPage(page));
        }
    });
    connect(m_table, &AppDataTable::rowClicked, this, [this](int row) {
        if (!m_controller) {
            return;
        }
        const QList<Purchase> shown = m_controller->purchases.value();
        // The row number comes from the table as last drawn, while the list is read now. A reload
        // may have shortened it before the next render, hence the range check.
        if (row >= 0 && row < shown.size()) {
            showPurchaseDetails(*m_controller, shown[row], this);
        }
    });
    // Suppliers are watched because rows show their names, and the filters because the empty text
    // depends on them. A notifier stops working when it is destroyed, so m_watches keeps them for
    // the life of the view.
    m_watches = onAnyChange({&controller.purchases, &controller.total, &controller.page,
                                &controller.suppliersById, &controller.search, &controller.supplierFilter,
                                &controller.statusFilter, &controller.fromDate, &controller.toDate},
        [this] { scheduleRender(); });
    m_watches.push_back(m_table->followLoading(controller.loading));
    // Kept apart from the scheduled render, because a change of permission touches only the
    // button.
    m_watches.push_back(controller.canManagePurchases.addNotifier([this] { renderNewButton(); }));
    // The notifiers report later changes only, so the first state has to be drawn by hand.
    renderNewButton();
    render();
}

// Checks the permission again, since it can be called without the button. Without an opener, a
// controller or the permission it returns and does nothing.
void PurchasesView::openPurchaseForm()
{
    const PurchaseFormOpener opener = installedOpener();
    if (!opener || !m_controller || !m_controller->canManagePurchases.value()) {
        return;
    }
    runDetached(u"PurchasesView.openPurchaseForm"_s, runOpener(opener, m_controller, this));
}

void PurchasesView::renderNewButton()
{
    const bool allowed = m_controller && m_controller->canManagePurchases.value();
    m_new->setToolTip(allowed ? QString() : trKey(u"purchases.noManagePermissionTooltip"_s));
    // An empty function takes the press handler away, and the tooltip then gives the reason.
    m_new->setOnPressed(
        allowed ? std::function<void()>([this] { openPurchaseForm(); }) : std::function<void()>());
}

// The values are read when render() runs, not when it is scheduled, so the last of several changes
// is what gets drawn.
void PurchasesView::scheduleRender()
{
    m_render.run([this] { render(); });
}

void PurchasesView::render()
{
    // The render is delayed, so the controller may have gone between scheduling and this call.
    if (!m_controller) {
        return;
    }
    const PurchasesController& controller = *m_controller;
    m_table->setItems(controller.purchases.value(), [&controller](const Purchase& purchase) {
        DataRow row;
        DataCell number(purchase.purchaseNo);
        number.bold = true;
        row << number;
        // The supplier's name is looked up now and the lambda keeps its own copy, so building the
        // widget needs no controller. The two cells below copy the purchase for the same reason.
        row << DataCell::ofWidget(
            [name = controller.supplierLabel(purchase.supplierId)] { return supplierCell(name); });
        row << DataCell(formatDate(purchase.receivedAt));
        row << DataCell(ltrIsolate(formatMoney(purchase.total)));
        row << DataCell::ofWidget([purchase] { return paidCell(purchase); });
        row << DataCell::ofWidget([purchase] { return purchaseChipsRow(purchase); });
        return row;
    });
    m_table->setPage(controller.page.value(), controller.total.value());
    // Set on every render, with rows or without: an active filter selects the text for no matches,
    // otherwise the one for an empty list.
    m_table->setEmptyState(trKey(u"purchases.emptyTitle"_s),
        trKey(controller.hasActiveFilters() ? u"purchases.emptyFiltered"_s : u"purchases.emptyDefault"_s));
    // The search box follows a search set elsewhere (cleared with the filters), not the typing.
    SearchField* search = m_table->searchField();
    // Compared without outer spaces, so a space typed after a word stays: "tea " in the box and
    // "tea" in the controller count as equal and the box is left alone. After a reset to an empty
    // search they differ, and the box is cleared.
    if (search && search->text().trimmed() != controller.search.value().trimmed()) {
        search->setText(controller.search.value());
    }
}

} // namespace zavod
