#pragma once

#include "core/change_reloader.h"
#include "core/load_sequence.h"
#include "core/paged_loader.h"
#include "expenses/expense.h"
#include "expenses/expense_repository.h"
#include "shifts/shift_repository.h"
#include "users/user.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QProperty>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace zavod {

// The state and actions of the expenses screen: one page of expenses with its search, category
// and date filters, the month summary, the categories, and the writes on expenses and
// categories, each run under `guard` and announced by notification. Everything follows the
// expenses change events, its own writes included, so no action reloads directly. Created when
// the screen opens, closed when it leaves. UI thread only.
class ExpensesController : public QObject {
    Q_OBJECT
public:
    static constexpr int kPageSize = 50;

    explicit ExpensesController(QObject* parent = nullptr);
    ~ExpensesController() override;

    // Starts on the current month, follows the expenses changes and loads everything.
    void open();
    // Cancels the subscription; loads still under way are dropped when they end.
    void close();

    // The current page of expenses and what narrows it.
    QProperty<QList<Expense>> expenses;
    QProperty<int> total{0};
    QProperty<int> page{1};
    QProperty<QString> searchText;
    QProperty<std::optional<QString>> categoryFilter;
    QProperty<std::optional<QDate>> fromDate;
    QProperty<std::optional<QDate>> toDate;
    QProperty<bool> loadingExpenses{false};
    // The active categories by name, and the names of every category, active or not.
    QProperty<QList<ExpenseCategory>> categories;
    QProperty<QHash<QString, QString>> categoryNames;
    QProperty<bool> loadingCategories{false};
    // The month summary: the first day of its month, its total and its per-category sums.
    QProperty<QDate> summaryMonth;
    QProperty<QList<ExpenseCategoryTotal>> categoryTotals;
    QProperty<qint64> monthTotal{0};
    QProperty<bool> loadingSummary{false};
    // The signed-in user and whether they manage expenses, following the session.
    QProperty<std::optional<User>> currentUser;
    QProperty<bool> canManageExpenses{false};

    // The categories, then the current page, then the month summary, one after the other.
    QCoro::Task<> loadAll();
    // A page beyond the end (after a deletion, say) loads the last page instead. A failure keeps
    // the rows shown.
    QCoro::Task<> loadExpenses(int pageNumber);
    QCoro::Task<> loadCategories();
    QCoro::Task<> loadMonthSummary();

    // Each filter change loads page 1.
    QCoro::Task<> search(QString text);
    QCoro::Task<> setCategoryFilter(std::optional<QString> categoryId);
    // Both days or neither; days are local and both included.
    QCoro::Task<> setDateRange(std::optional<QDate> from, std::optional<QDate> to);
    // Asks for a range through the registered `DialogService` (from 1 January 2000 to the end of
    // next year, opening on the range shown) and filters by it; cancelling changes nothing.
    QCoro::Task<> pickDateRange();

    QCoro::Task<> previousMonth();
    QCoro::Task<> nextMonth();
    // The summary never goes past the current month.
    bool canGoToNextMonth() const;

    // True when the signed-in user manages expenses; otherwise says so and gives false.
    bool canManage() const;

    // Each write gives true (or the stored category) when it wrote, false (nothing) when a check
    // or the write refused, already reported to the user. Texts are taken as typed; the
    // controller trims them. `date` is the local date and time the money was paid.
    QCoro::Task<bool> addExpense(qint64 amount, QString categoryId, QDateTime date, QString description,
        QString paymentMethod, QString receiptRef);
    QCoro::Task<bool> editExpense(Expense expense, qint64 amount, QString categoryId, QDateTime date,
        QString description, QString paymentMethod, QString receiptRef);
    // Asks first through the registered `DialogService`; only a yes deletes.
    QCoro::Task<bool> deleteExpense(Expense expense);
    QCoro::Task<std::optional<ExpenseCategory>> createCategory(QString name);
    QCoro::Task<bool> renameCategory(ExpenseCategory category, QString name);
    // Asks first; only a yes deactivates.
    QCoro::Task<bool> deactivateCategory(ExpenseCategory category);

private:
    // The shift a cash expense of `userId` belongs to now: that user's open shift, or none.
    static QCoro::Task<std::optional<QString>> openShiftOf(ShiftRepository shifts, QString userId);
    // The permission checks, the recorder and the shift link, then the write.
    static QCoro::Task<Expense> recordExpense(
        ExpenseRepository expenses, ShiftRepository shifts, Expense expense);
    // The permission check and the shift link of the edited expense, then the write.
    static QCoro::Task<> reviseExpense(ExpenseRepository expenses, ShiftRepository shifts, Expense edited);
    // Asks a dangerous question; false without a dialog service.
    QCoro::Task<bool> confirmDanger(QString titleKey, QString message, QString confirmKey);
    // The trimmed category name, or nothing after telling the user it is required.
    static std::optional<QString> categoryNameOrRefuse(const QString& name);
    ExpenseFilter currentFilter() const;

    ExpenseRepository m_expenses;
    ShiftRepository m_shifts;
    ChangeReloader m_changes;
    // Only the newest load of each list writes it: an event-started reload may finish after a
    // filter change that began later.
    PagedLoader<PagedResult<Expense>> m_pages{kPageSize, &loadingExpenses};
    LoadSequence m_categoryLoads{&loadingCategories};
    LoadSequence m_summaryLoads{&loadingSummary};
};

} // namespace zavod
