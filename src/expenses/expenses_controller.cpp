/*
 * Drives the expenses screen: it holds the filters, the page, the categories and the month's
 * totals, and turns user actions into repository calls. Opening loads everything and follows the
 * expenses domain, so a saved change reaches the lists through loadAll and not through the method
 * that saved it. Closing stops this and makes the loads under way out of date. Write actions check
 * the permission early, to refuse at once, and again inside the guarded work. For a new or edited
 * expense that work also settles which shift it belongs to.
 */
#include "expenses/expenses_controller.h"

#include "core/async.h"
#include "core/clock.h"
#include "core/dialog_service.h"
#include "core/errors.h"
#include "core/formatting.h"
#include "core/guard.h"
#include "core/money.h"
#include "core/notify.h"
#include "core/service_registry.h"
#include "core/text_normalize.h"
#include "core/translations.h"
#include "expenses/expense_form_rules.h"
#include "expenses/expense_rules.h"
#include "users/controller_session.h"
#include "users/permission.h"
#include "users/session_service.h"

#include <QPointer>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

QDate firstOfMonth(const QDate& day)
{
    return QDate(day.year(), day.month(), 1);
}

QDate today()
{
    return Clock::current().now().toLocalTime().date();
}

QDateTime nowUtc()
{
    return Clock::current().now().toUTC();
}

// The permission as the session holds it when the write starts: the screen's pre-check ran
// before the user typed or confirmed, and the session may have changed since.
void requireManager()
{
    const SessionService* session = findSessionService();
    // A missing session service counts as a missing permission, so the write is refused rather
    // than let through.
    if (!session) {
        throw PermissionDeniedException(permissionName(Permission::manageExpenses));
    }
    session->requirePermission(Permission::manageExpenses);
}

User requireSignedInUser()
{
    const SessionService* session = findSessionService();
    // No service and nobody signed in end in the same exception, so callers always get a real
    // user.
    const std::optional<User> user = session ? session->currentUser() : std::nullopt;
    if (!user) {
        throw ValidationException(trKey(u"expenses.noActiveSession"_s));
    }
    return *user;
}

QString withName(const QString& key, const QString& name)
{
    return trKey(key, {{u"name"_s, name}});
}

} // namespace

ExpensesController::ExpensesController(QObject* parent)
    : QObject(parent)
    , summaryMonth(firstOfMonth(today()))
{
    // The write methods do not rely on these bound values; they ask the session itself through
    // canManage and requireManager.
    bindSignedInUser(currentUser);
    bindPermission(canManageExpenses, Permission::manageExpenses);
}

ExpensesController::~ExpensesController() = default;

void ExpensesController::open()
{
    // Set again at each opening, so the summary starts at the current month even if the user had
    // browsed elsewhere. The filters and the page are not reset here.
    summaryMonth = firstOfMonth(today());
    // Followed before the first load starts, so that a change announced while it runs still leads
    // to another load.
    m_changes.follow(
        this, {DataDomain::expenses}, u"ExpensesController.loadAll"_s, [this] { return loadAll(); });
    runDetached(u"ExpensesController.loadAll"_s, loadAll());
}

void ExpensesController::close()
{
    // Stopped first, so that a change does not start a new load; then the loads under way lose
    // their validity, and a late answer leaves the fields alone.
    m_changes.stop();
    m_pages.invalidate();
    m_categoryLoads.invalidate();
    m_summaryLoads.invalidate();
}

QCoro::Task<> ExpensesController::loadAll()
{
    QPointer<ExpensesController> self(this);
    // The categories come first because loadMonthSummary takes its names from categoryNames; run
    // earlier, it would show dashes for ids not yet known.
    co_await loadCategories();
    // The controller can be destroyed during a wait, so `self` is asked before a member is touched
    // again.
    if (!stillAlive(self)) {
        co_return;
    }
    // Loads the page on show and not the first one, so a change saved elsewhere does not move the
    // user.
    co_await loadExpenses(page.value());
    if (!stillAlive(self)) {
        co_return;
    }
    co_await loadMonthSummary();
}

ExpenseFilter ExpensesController::currentFilter() const
{
    ExpenseFilter filter;
    // Picked days are widened to whole local days: 3 March at both ends covers 00:00 to
    // 23:59:59.999 of that day. One end may be set without the other.
    if (fromDate.value()) {
        filter.from = startOfDay(QDateTime(*fromDate.value(), QTime(0, 0)));
    }
    if (toDate.value()) {
        filter.to = endOfDay(QDateTime(*toDate.value(), QTime(0, 0)));
    }
    if (!searchText.value().isEmpty()) {
        filter.search = searchText.value();
    }
    filter.categoryId = categoryFilter.value();
    return filter;
}

QCoro::Task<> ExpensesController::loadExpenses(int pageNumber)
{
    QPointer<ExpensesController> self(this);
    // The repository and the filter are copied now, so the query keeps the filter it began with
    // even if the user changes it during the wait.
    auto fetch = [repository = m_expenses, filter = currentFilter()](
                     int number) { return repository.listExpenses(number, kPageSize, filter); };
    const std::optional<PagedResult<Expense>> result
        = co_await m_pages.load(this, pageNumber, fetch, trKey(u"expenses.errExpenses"_s));
    // Without a result the old rows, total and page stay as they were.
    if (!stillAlive(self) || !result) {
        co_return;
    }
    expenses = result->items;
    total = result->total;
    // Taken from the answer and not from `pageNumber`, so that the field agrees with the rows that
    // came with it.
    page = result->page;
}

QCoro::Task<> ExpensesController::loadCategories()
{
    QPointer<ExpensesController> self(this);
    // Taken before the wait: if another load of the categories begins meanwhile, this ticket is no
    // longer current and the older answer is thrown away.
    const LoadTicket ticket = m_categoryLoads.begin();
    const std::optional<QList<ExpenseCategory>> all = co_await guard(
        this, [repository = m_expenses] { return repository.listExpenseCategories(); },
        trKey(u"expenses.errCategories"_s));
    if (!stillAlive(self) || !ticket.isCurrent() || !all) {
        co_return;
    }
    // The names include deactivated categories, since older expenses still refer to them, while
    // `categories` gets only the active ones.
    QHash<QString, QString> names;
    QList<ExpenseCategory> active;
    for (const ExpenseCategory& category : *all) {
        names.insert(category.id, category.name);
        if (category.isActive) {
            active.append(category);
        }
    }
    categoryNames = names;
    categories = active;
}

QCoro::Task<> ExpensesController::loadMonthSummary()
{
    QPointer<ExpensesController> self(this);
    const LoadTicket ticket = m_summaryLoads.begin();
    const QDateTime month(summaryMonth.value(), QTime(0, 0));
    // The names are copied when the load begins, so categories that arrive during the wait do not
    // affect this summary.
    const std::optional<ExpenseMonthSummary> summary = co_await guard(
        this,
        [repository = m_expenses, month, names = categoryNames.value()] {
            return repository.monthSummary(month, names);
        },
        trKey(u"expenses.errMonthlySummary"_s));
    if (!stillAlive(self) || !ticket.isCurrent() || !summary) {
        co_return;
    }
    categoryTotals = summary->categories;
    monthTotal = summary->total;
}

QCoro::Task<> ExpensesController::search(QString text)
{
    searchText = text.trimmed();
    // Back to page 1, since the old page number may lie beyond the end of a narrower result. The
    // other filters do the same.
    co_await loadExpenses(1);
}

QCoro::Task<> ExpensesController::setCategoryFilter(std::optional<QString> categoryId)
{
    categoryFilter = std::move(categoryId);
    co_await loadExpenses(1);
}

QCoro::Task<> ExpensesController::setDateRange(std::optional<QDate> from, std::optional<QDate> to)
{
    // Both ends are set before the one load, so no list is fetched with a new start and an old
    // end.
    fromDate = from;
    toDate = to;
    co_await loadExpenses(1);
}

QCoro::Task<> ExpensesController::pickDateRange()
{
    DialogService* dialogs = services().find<DialogService>();
    if (!dialogs) {
        co_return;
    }
    QPointer<ExpensesController> self(this);
    const std::optional<DateRange> range
        = co_await dialogs->pickDateRange(expenseRangeRequest(today(), fromDate.value(), toDate.value()));
    // A dialog closed without a choice leaves the current range in place; it does not clear it.
    if (!range || !stillAlive(self)) {
        co_return;
    }
    co_await setDateRange(range->start, range->end);
}

QCoro::Task<> ExpensesController::previousMonth()
{
    // Working from day 1 avoids the clipping that addMonths does at the end of a month: 31 March
    // less one month would be 28 or 29 February.
    summaryMonth = firstOfMonth(summaryMonth.value()).addMonths(-1);
    co_await loadMonthSummary();
}

QCoro::Task<> ExpensesController::nextMonth()
{
    summaryMonth = firstOfMonth(summaryMonth.value()).addMonths(1);
    co_await loadMonthSummary();
}

bool ExpensesController::canGoToNextMonth() const
{
    // Both sides are first days, so comparing the dates compares the months: in May the April
    // summary can go forward and the May one cannot.
    return firstOfMonth(summaryMonth.value()) < firstOfMonth(today());
}

bool ExpensesController::canManage() const
{
    const SessionService* session = findSessionService();
    // A refusal is shown to the user here, so callers simply return without a message of their
    // own.
    if (session && session->hasPermission(Permission::manageExpenses)) {
        return true;
    }
    notifyError(trKey(u"expenses.noticePermission"_s), trKey(u"expenses.noPermissionManage"_s));
    return false;
}

QCoro::Task<Expense> ExpensesController::recordExpense(
    ExpenseRepository expenses, ShiftRepository shifts, Expense expense)
{
    // These checks throw instead of notifying because they run inside the work given to guard,
    // which the caller then tests for a result.
    requireManager();
    const User user = requireSignedInUser();
    // A cash expense comes out of the recorder's drawer; without an open shift it belongs to none
    // and counts in no shift's expected cash.
    if (expense.paymentMethod == u"cash"_s) {
        expense.shiftId = co_await openShiftOf(shifts, user.id);
        // The look-up gave the session a chance to change: the write is checked once more.
        if (requireSignedInUser().id != user.id) {
            throw ValidationException(trKey(u"expenses.noActiveSession"_s));
        }
        requireManager();
    }
    // Overwrites any user id in the expense with the user read at the start, so the recorder is
    // the one whose shift was looked up.
    expense.userId = user.id;
    co_return co_await expenses.insertExpense(std::move(expense));
}

QCoro::Task<> ExpensesController::reviseExpense(
    ExpenseRepository expenses, ShiftRepository shifts, Expense edited)
{
    requireManager();
    // Changing from cash to another method takes the expense out of its shift. A cash expense that
    // already has a shift keeps it, whoever edits it.
    if (edited.paymentMethod != u"cash"_s) {
        edited.shiftId.reset();
    } else if (!edited.shiftId) {
        // A cash expense recorded without an open shift joins the editor's open shift, if any.
        const SessionService* session = findSessionService();
        if (const std::optional<User> editor = session ? session->currentUser() : std::nullopt) {
            edited.shiftId = co_await openShiftOf(shifts, editor->id);
            // Only this branch has waited since the first check, so only here is the permission
            // asked for again.
            requireManager();
        }
    }
    co_await expenses.updateExpense(std::move(edited));
}

QCoro::Task<std::optional<QString>> ExpensesController::openShiftOf(ShiftRepository shifts, QString userId)
{
    const std::optional<Shift> shift = co_await shifts.findOpenShift(std::move(userId));
    // Having no open shift is a normal answer and not an error.
    co_return shift ? std::optional(shift->id) : std::nullopt;
}

QCoro::Task<bool> ExpensesController::addExpense(qint64 amount, QString categoryId, QDateTime date,
    QString description, QString paymentMethod, QString receiptRef)
{
    if (!canManage()) {
        co_return false;
    }
    Expense expense;
    expense.id = newId();
    expense.categoryId = categoryId;
    expense.amount = amount;
    expense.description = description.trimmed();
    expense.paymentMethod = paymentMethod;
    expense.expenseDate = date.toUTC();
    expense.receiptRef = trimToNull(receiptRef);
    expense.isActive = true;
    // These times complete the object; insertExpense stamps the row with its own time instead.
    expense.createdAt = nowUtc();
    expense.updatedAt = expense.createdAt;
    // The lambda copies what it needs and does not capture `this`, so the write does not depend on
    // the controller. recordExpense takes its arguments by value, so they live on in its own frame
    // after the lambda has returned.
    auto write = [expenses = m_expenses, shifts = m_shifts, expense] {
        return recordExpense(expenses, shifts, expense);
    };
    // An empty result means the write failed, so success is announced only past this point.
    if (!co_await guard(this, write, trKey(u"expenses.errAddExpense"_s))) {
        co_return false;
    }
    notifySuccess(trKey(u"expenses.errExpenses"_s), trKey(u"expenses.expenseRecorded"_s));
    co_return true;
}

QCoro::Task<bool> ExpensesController::editExpense(Expense expense, qint64 amount, QString categoryId,
    QDateTime date, QString description, QString paymentMethod, QString receiptRef)
{
    if (!canManage()) {
        co_return false;
    }
    // Starting from the original keeps its id, recorder and creation time, and also its shift,
    // which reviseExpense needs in order to decide whether to look one up.
    Expense edited = std::move(expense);
    edited.categoryId = categoryId;
    edited.amount = amount;
    edited.description = description.trimmed();
    edited.paymentMethod = paymentMethod;
    edited.expenseDate = date.toUTC();
    edited.receiptRef = trimToNull(receiptRef);
    edited.updatedAt = nowUtc();
    auto write = [expenses = m_expenses, shifts = m_shifts, edited] {
        return reviseExpense(expenses, shifts, edited);
    };
    if (!co_await guard(this, write, trKey(u"expenses.errEditExpense"_s))) {
        co_return false;
    }
    notifySuccess(trKey(u"expenses.errExpenses"_s), trKey(u"expenses.expenseUpdated"_s));
    co_return true;
}

QCoro::Task<bool> ExpensesController::confirmDanger(QString titleKey, QString message, QString confirmKey)
{
    DialogService* dialogs = services().find<DialogService>();
    if (!dialogs) {
        qWarning() << "ExpensesController: no dialog service to confirm with; nothing changed";
        // With no way to ask, the answer is no, so an action that needs confirming does not go
        // ahead unasked.
        co_return false;
    }
    ConfirmRequest request{trKey(titleKey), std::move(message), trKey(confirmKey), std::nullopt, true};
    co_return co_await dialogs->confirm(std::move(request));
}

QCoro::Task<bool> ExpensesController::deleteExpense(Expense expense)
{
    if (!canManage()) {
        co_return false;
    }
    QPointer<ExpensesController> self(this);
    const bool confirmed = co_await confirmDanger(u"expenses.deleteExpenseTitle"_s,
        // Isolated, so that the symbol stays beside its number inside right-to-left text.
        trKey(u"expenses.deleteExpenseMessage"_s, {{u"amount"_s, ltrIsolate(formatMoney(expense.amount))}}),
        u"expenses.deleteConfirm"_s);
    // A refusal and a controller gone during the dialog both end here, before a write has begun.
    if (!confirmed || !stillAlive(self)) {
        co_return false;
    }
    // The lambda is not itself a coroutine: requireManager runs when the lambda is called, before
    // the repository's task exists, so a refusal starts no write.
    auto write = [repository = m_expenses, id = expense.id] {
        requireManager();
        return repository.deactivateExpense(id);
    };
    if (!co_await guard(this, write, trKey(u"expenses.errDeleteExpense"_s))) {
        co_return false;
    }
    // No member is used after the wait, only free functions, so `self` is not asked again.
    notifySuccess(trKey(u"expenses.errExpenses"_s), trKey(u"expenses.expenseDeleted"_s));
    co_return true;
}

std::optional<QString> ExpensesController::categoryNameOrRefuse(const QString& name)
{
    // Refuses only blank names early. Length, duplicates and names made of invisible characters,
    // such as a lone U+200B, are left to the repository, whose exceptions arise inside guard.
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty()) {
        notifyError(trKey(u"expenses.noticeCategory"_s), trKey(u"expenses.categoryNameRequired"_s));
        return std::nullopt;
    }
    return trimmed;
}

QCoro::Task<std::optional<ExpenseCategory>> ExpensesController::createCategory(QString name)
{
    if (!canManage()) {
        co_return std::nullopt;
    }
    const std::optional<QString> trimmed = categoryNameOrRefuse(name);
    if (!trimmed) {
        co_return std::nullopt;
    }
    auto write = [repository = m_expenses, trimmed] {
        requireManager();
        ExpenseCategory category;
        category.id = newId();
        category.name = *trimmed;
        category.isActive = true;
        category.createdAt = nowUtc();
        category.updatedAt = category.createdAt;
        return repository.createExpenseCategory(category);
    };
    const std::optional<ExpenseCategory> stored
        = co_await guard(this, write, trKey(u"expenses.errCreateCategory"_s));
    // The name shown comes from the stored row, so the user sees it as normalised and not as
    // typed.
    if (stored) {
        notifySuccess(
            trKey(u"expenses.noticeCategories"_s), withName(u"expenses.categoryCreated"_s, stored->name));
    }
    co_return stored;
}

QCoro::Task<bool> ExpensesController::renameCategory(ExpenseCategory category, QString name)
{
    if (!canManage()) {
        co_return false;
    }
    const std::optional<QString> trimmed = categoryNameOrRefuse(name);
    if (!trimmed) {
        co_return false;
    }
    auto write = [repository = m_expenses, category, trimmed] {
        requireManager();
        // A copy, since the captured category is const inside the lambda. Only its id and name
        // matter to the rename, which stamps the row with its own time.
        ExpenseCategory renamed = category;
        renamed.name = *trimmed;
        renamed.updatedAt = nowUtc();
        return repository.renameExpenseCategory(renamed);
    };
    if (!co_await guard(this, write, trKey(u"expenses.errRenameCategory"_s))) {
        co_return false;
    }
    notifySuccess(trKey(u"expenses.noticeCategories"_s), withName(u"expenses.categoryRenamed"_s, *trimmed));
    co_return true;
}

QCoro::Task<bool> ExpensesController::deactivateCategory(ExpenseCategory category)
{
    if (!canManage()) {
        co_return false;
    }
    QPointer<ExpensesController> self(this);
    const bool confirmed = co_await confirmDanger(u"expenses.deactivateCategoryTitle"_s,
        withName(u"expenses.deactivateCategoryMessage"_s, category.name), u"expenses.deactivateConfirm"_s);
    if (!confirmed || !stillAlive(self)) {
        co_return false;
    }
    auto write = [repository = m_expenses, id = category.id] {
        requireManager();
        return repository.deactivateExpenseCategory(id);
    };
    if (!co_await guard(this, write, trKey(u"expenses.errDeactivateCategory"_s))) {
        co_return false;
    }
    // After the reload the category leaves `categories` but keeps its entry in `categoryNames`, so
    // its earlier expenses can still be named.
    notifySuccess(
        trKey(u"expenses.noticeCategories"_s), withName(u"expenses.categoryDeactivated"_s, category.name));
    co_return true;
}

} // namespace zavod
