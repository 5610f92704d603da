/*
 * Puts the month summary above a searchable, paged table of expenses and links both to the
 * controller. Search and page requests go out as detached coroutines, and their results come back
 * as property changes that schedule a redraw through the debouncer. render() hands the table the
 * current items with a function that builds each row. The loading flag bypasses the debouncer, so
 * it shows as soon as it changes.
 */
#include "expenses/ui/expenses_tab.h"

#include "core/async.h"
#include "core/formatting.h"
#include "core/money.h"
#include "core/property_watch.h"
#include "core/translations.h"
#include "core/ui/app_data_table.h"
#include "core/ui/auto_direction_text.h"
#include "core/ui/icons.h"
#include "core/ui/theme.h"
#include "expenses/expense_form_rules.h"
#include "expenses/expenses_controller.h"
#include "expenses/ui/expense_dialog.h"
#include "expenses/ui/expense_filter_bar.h"
#include "expenses/ui/expense_month_summary_card.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

// The position in this list is the column index. It has to match the order in expenseColumns() and
// the order in which render() adds cells.
enum Column { dateColumn, categoryColumn, descriptionColumn, paidByColumn, amountColumn, actionsColumn };

QList<DataColumn> expenseColumns()
{
    QList<DataColumn> columns{
        {trKey(u"expenses.colDate"_s), ColumnSize::small},
        {trKey(u"expenses.colCategory"_s), ColumnSize::medium},
        {trKey(u"expenses.colDescription"_s), ColumnSize::large},
        {trKey(u"expenses.colPaidBy"_s), ColumnSize::small},
        {trKey(u"expenses.colAmount"_s), ColumnSize::medium, true},
        {QString(), ColumnSize::small},
    };
    // The last column has no heading and holds the row buttons, so it gets a fixed width whether
    // or not the user may manage expenses.
    columns[actionsColumn].fixedWidth = ExpensesTab::kActionsColumnWidth;
    return columns;
}

QWidget* descriptionCell(const QString& text)
{
    auto* cell = new AutoDirectionText(text);
    cell->setFont(activeTheme().font(activeTheme().dataTable.cellTextSize));
    // Long text is cut to one line to keep the rows even; the tooltip still shows all of it.
    cell->setMaxLines(1);
    cell->setElide(true);
    cell->setToolTip(text);
    return cell;
}

QToolButton* iconButton(IconGlyph glyph, const QColor& colour, const QString& tooltipKey)
{
    auto* button = new QToolButton;
    button->setAutoRaise(true);
    button->setIcon(glyphIcon(glyph, colour));
    button->setIconSize(QSize(18, 18));
    button->setToolTip(trKey(tooltipKey));
    return button;
}

// Turns a task with a bool result into one without, so that deletion can be passed to runDetached.
// The inner task is taken by value and so lives in this coroutine's frame until it finishes.
QCoro::Task<> withoutResult(QCoro::Task<bool> action)
{
    co_await std::move(action);
}

} // namespace

ExpensesTab::ExpensesTab(ExpensesController& controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(&controller)
{
    m_summary = new ExpenseMonthSummaryCard(controller);
    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    divider->setFixedHeight(1);
    setStyleRole(divider, u"divider"_s);
    m_filters = new ExpenseFilterBar(controller);
    m_table = new AppDataTable(expenseColumns());
    m_table->setMinimumTableWidth(kMinimumTableWidth);
    // Starts from the controller's current search text, so the box agrees with the list if a
    // search is already in force.
    m_table->enableSearch(trKey(u"expenses.searchHint"_s), controller.searchText.value());
    m_table->addFilter(m_filters);
    m_table->setEmptyState(trKey(u"expenses.emptyTitle"_s), trKey(u"expenses.emptyMessage"_s));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_summary);
    column->addWidget(divider);
    column->addWidget(m_table, 1);

    connect(m_table, &AppDataTable::searchChanged, this, [this](const QString& text) {
        if (m_controller) {
            runDetached(u"ExpensesController.search"_s, m_controller->search(text));
        }
    });
    connect(m_table, &AppDataTable::pageRequested, this, [this](int page) {
        if (m_controller) {
            runDetached(u"ExpensesController.loadExpenses"_s, m_controller->loadExpenses(page));
        }
    });
    // The category names and the permission are watched too, since they alter the rows even when
    // the expenses stay the same: names fill the category column, and the permission decides on
    // the buttons.
    m_watches = onAnyChange({&controller.expenses, &controller.total, &controller.page,
                                &controller.categoryNames, &controller.canManageExpenses},
        [this] { scheduleRender(); });
    m_watches.push_back(controller.loadingExpenses.addNotifier([this] {
        if (m_controller) {
            m_table->setLoading(m_controller->loadingExpenses.value());
        }
    }));
    // Notifiers report changes only, so the present loading state and the first rows are set here
    // by hand. This render is direct, not debounced, so the table is filled when the constructor
    // returns.
    m_table->setLoading(controller.loadingExpenses.value());
    render();
}

void ExpensesTab::scheduleRender()
{
    m_render.run([this] { render(); });
}

void ExpensesTab::render()
{
    if (!m_controller) {
        return;
    }
    const QHash<QString, QString> names = m_controller->categoryNames.value();
    const bool canManage = m_controller->canManageExpenses.value();
    // `names` is captured by reference, so this row function must not be run after render() has
    // returned. The cell functions inside it copy what they need and do not share that limit.
    m_table->setItems(m_controller->expenses.value(), [this, &names, canManage](const Expense& expense) {
        DataRow row;
        row << DataCell(formatDate(expense.expenseDate));
        // An id without a known name shows a dash; the row is drawn again once the names change.
        row << DataCell(names.value(expense.categoryId, u"\u2014"_s));
        row << DataCell::ofWidget([text = expense.description] { return descriptionCell(text); });
        row << DataCell(expensePaymentMethodLabel(expense.paymentMethod));
        DataCell amount(formatMoney(expense.amount));
        amount.bold = true;
        row << amount;
        if (canManage) {
            row << DataCell::ofWidget([this, expense] { return rowActions(expense); });
        } else {
            // An empty cell keeps the row at six cells, in line with the columns.
            row << DataCell();
        }
        return row;
    });
    m_table->setPage(m_controller->page.value(), m_controller->total.value());
}

// The buttons hold their own copy of the expense, so a click acts on the data this row was drawn
// from, even if the controller's list has been replaced since. The connections end with the button
// or with this tab, whichever goes first.
QWidget* ExpensesTab::rowActions(const Expense& expense)
{
    const ColorScheme& scheme = activeTheme().scheme;
    auto* cell = new QWidget;
    auto* row = new QHBoxLayout(cell);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    QToolButton* edit = iconButton(IconGlyph::edit, scheme.onSurfaceVariant, u"expenses.edit"_s);
    QToolButton* remove = iconButton(IconGlyph::close, scheme.error, u"expenses.delete"_s);
    row->addWidget(edit);
    row->addWidget(remove);
    connect(edit, &QToolButton::clicked, this, [this, expense] {
        if (m_controller) {
            openExpenseDialog(m_controller, expense, this);
        }
    });
    connect(remove, &QToolButton::clicked, this, [this, expense] {
        if (m_controller) {
            runDetached(
                u"ExpensesController.deleteExpense"_s, withoutResult(m_controller->deleteExpense(expense)));
        }
    });
    return cell;
}

} // namespace zavod
