/*
 * Builds the form for one expense and turns its fields into an add or edit call on the controller.
 * The constructor fills the fields from the given expense or from defaults, then watches the
 * controller's category list so the drop-down is rebuilt on each change. The wanted category is
 * held in m_categoryId apart from what the drop-down shows, so a rebuild can restore it; saving
 * reads the drop-down, not m_categoryId. Picking a date and creating a category are coroutines
 * that may outlive the dialog, so both go through a QPointer after waiting.
 */
#include "expenses/ui/expense_dialog.h"

#include "core/async.h"
#include "core/clock.h"
#include "core/dialog_service.h"
#include "core/errors.h"
#include "core/formatting.h"
#include "core/money.h"
#include "core/notify.h"
#include "core/service_registry.h"
#include "core/translations.h"
#include "core/ui/app_button.h"
#include "core/ui/icons.h"
#include "core/ui/labeled_field.h"
#include "core/ui/theme.h"
#include "expenses/expense_form_rules.h"
#include "expenses/expenses_controller.h"
#include "expenses/ui/category_name_dialog.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

constexpr int kFieldGap = 12;

const QString kCategory = u"category"_s;
const QString kAmount = u"amount"_s;
const QString kDescription = u"description"_s;
const QString kReceipt = u"receipt"_s;

void refuse(const QString& messageKey)
{
    notifyError(trKey(u"expenses.expenseNotice"_s), trKey(messageKey));
}

} // namespace

// The title tests the `expense` parameter because the base class is initialised before m_expense;
// once it has been moved from, the body must use m_expense. With a null controller the category
// list stays empty, so save() would stop at its category check.
ExpenseDialog::ExpenseDialog(ExpensesController* controller, std::optional<Expense> expense, QWidget* parent)
    : FormDialog(trKey(expense ? u"expenses.editExpenseTitle"_s : u"expenses.addExpenseTitle"_s), parent)
    , m_controller(controller)
    , m_expense(std::move(expense))
{
    QVBoxLayout* column = addForm(kFormWidth, kFieldGap);

    auto* categoryRow = new QWidget;
    auto* categoryLine = new QHBoxLayout(categoryRow);
    categoryLine->setContentsMargins(0, 0, 0, 0);
    categoryLine->setSpacing(6);
    m_categoryChoice = new QComboBox;
    m_categoryChoice->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_newCategory = new QToolButton;
    m_newCategory->setAutoRaise(true);
    m_newCategory->setIcon(glyphIcon(IconGlyph::add, activeTheme().scheme.primary));
    m_newCategory->setIconSize(QSize(20, 20));
    m_newCategory->setToolTip(trKey(u"expenses.newCategoryTooltip"_s));
    categoryLine->addWidget(m_categoryChoice, 1);
    categoryLine->addWidget(m_newCategory);

    // The description is named first so that it takes the focus when the dialog opens.
    m_description = registerField(kDescription, new LabeledField(trKey(u"expenses.descriptionLabel"_s)));
    m_description->setHint(trKey(u"expenses.descriptionHint"_s));
    m_description->setDirectionFollowsText(true);
    m_description->lineEdit()->installEventFilter(this);
    m_category = registerField(
        kCategory, new LabeledField(trKey(u"expenses.categoryLabel"_s), categoryRow, nullptr));
    m_amount = registerField(kAmount, new LabeledField(trKey(u"expenses.amountLabel"_s)));
    m_amount->setNumeric(true);
    m_payment = new QComboBox;
    // Each item carries the method as its data, which paymentMethod() and the lookup for an
    // existing expense rely on. Qt makes the first item added current, so a new expense starts
    // with the first option.
    for (const PaymentMethodOption& option : expensePaymentMethodOptions()) {
        m_payment->addItem(trKey(option.labelKey), option.method);
    }
    auto* paymentField = new LabeledField(trKey(u"expenses.paidByLabel"_s), m_payment, nullptr);
    m_dateButton = new AppButton(QString(), AppButtonVariant::secondary);
    m_dateButton->setGlyph(IconGlyph::calendar);
    m_dateButton->setExpand(true);
    m_dateButton->setOnPressed([this] { runDetached(u"ExpenseDialog.pickDate"_s, pickDate()); });
    auto* dateField = new LabeledField(trKey(u"expenses.dateLabel"_s), m_dateButton, nullptr);
    m_receipt = registerField(kReceipt, new LabeledField(trKey(u"expenses.receiptRefLabel"_s)));
    m_receipt->setHint(trKey(u"expenses.receiptRefHint"_s));

    if (m_expense) {
        m_amount->setText(formatMoney(m_expense->amount, false));
        m_description->setText(m_expense->description);
        m_receipt->setText(m_expense->receiptRef.value_or(QString()));
        // findData gives -1 for a method that is not among the options; max turns that into 0, so
        // the first option is shown instead of an empty choice.
        m_payment->setCurrentIndex(std::max(0, m_payment->findData(m_expense->paymentMethod)));
        m_date = m_expense->expenseDate.toLocalTime();
        // Only the wish is recorded here; renderCategories() at the end of the constructor selects
        // it if the category is on offer.
        m_categoryId = m_expense->categoryId;
    } else {
        m_date = Clock::current().now().toLocalTime();
        const QList<ExpenseCategory> offered
            = controller ? controller->categories.value() : QList<ExpenseCategory>();
        // The first category is preselected only if the list is already filled. When it arrives
        // later, m_categoryId is still unset and the choice stays empty until the user picks one.
        if (!offered.isEmpty()) {
            m_categoryId = offered.first().id;
        }
    }

    column->addWidget(m_category);
    column->addWidget(m_amount);
    column->addWidget(m_description);
    auto* pair = new QHBoxLayout;
    pair->setSpacing(kFieldGap);
    pair->addWidget(paymentField, 1, Qt::AlignTop);
    pair->addWidget(dateField, 1, Qt::AlignTop);
    column->addLayout(pair);
    column->addWidget(m_receipt);

    addButtonRow(
        trKey(m_expense ? u"expenses.saveChanges"_s : u"expenses.addExpense"_s), trKey(u"expenses.cancel"_s));
    primaryButton()->setGlyph(IconGlyph::check);
    setSave(controller, [this] { return save(); });

    // QComboBox emits activated for a choice by the user, not for setCurrentIndex, so m_categoryId
    // follows what the user picks and rebuilds leave it alone.
    connect(m_categoryChoice, &QComboBox::activated, this, [this](int index) {
        if (!m_rendering) {
            m_categoryId = m_categoryChoice->itemData(index).toString();
        }
    });
    connect(m_newCategory, &QToolButton::clicked, this, [this] { addCategory(); });
    if (controller) {
        // The notifier reports later changes only, hence the explicit renderCategories() below for
        // the first fill. It is a member because destroying it ends the watch.
        m_categoriesWatch = controller->categories.addNotifier([this] { renderCategories(); });
    }
    renderCategories();
    renderDate();
}

// Reads the drop-down rather than m_categoryId, so a wanted category that is no longer offered
// counts as no choice, and both validate() and save() turn it down.
std::optional<QString> ExpenseDialog::categoryId() const
{
    const QString id = m_categoryChoice->currentData().toString();
    if (m_categoryChoice->currentIndex() < 0 || id.isEmpty()) {
        return std::nullopt;
    }
    return id;
}

QString ExpenseDialog::paymentMethod() const
{
    const QString method = m_payment->currentData().toString();
    return method.isEmpty() ? u"cash"_s : method;
}

void ExpenseDialog::renderCategories()
{
    if (!m_controller) {
        return;
    }
    // Rebuilds the whole list. Qt selects the first item added to an empty combo box, so the index
    // has to be set explicitly afterwards; otherwise the first category would look chosen when
    // none is. findData gives -1 for an id not in the list, which clears the selection while
    // m_categoryId keeps the id for the next rebuild.
    m_rendering = true;
    m_categoryChoice->clear();
    for (const ExpenseCategory& category : m_controller->categories.value()) {
        m_categoryChoice->addItem(category.name, category.id);
    }
    // A category that is not offered (deactivated since, or not loaded yet) leaves the choice empty.
    m_categoryChoice->setCurrentIndex(m_categoryId ? m_categoryChoice->findData(*m_categoryId) : -1);
    m_rendering = false;
}

void ExpenseDialog::renderDate()
{
    m_dateButton->setText(formatDate(m_date));
}

QCoro::Task<> ExpenseDialog::pickDate()
{
    DialogService* dialogs = services().find<DialogService>();
    if (!dialogs) {
        co_return;
    }
    // The dialog can be destroyed while the picker is open. The QPointer lives in the coroutine
    // frame and turns null then, so no member may be touched after the wait before it is checked.
    // An empty day leaves the date as it was.
    QPointer<ExpenseDialog> self(this);
    const std::optional<QDate> day = co_await dialogs->pickDate(expenseDateRequest(Clock::current().now()));
    if (!self || !day) {
        co_return;
    }
    m_date = withPickedDay(m_date, *day);
    renderDate();
}

void ExpenseDialog::addCategory()
{
    // One inner dialog at a time. The QPointer clears itself when that dialog is destroyed, after
    // which the button works again.
    if (m_newCategoryDialog) {
        return;
    }
    // The callback holds QPointers instead of `this`, since creating the category may finish after
    // this dialog or the controller has gone.
    QPointer<ExpenseDialog> self(this);
    QPointer<ExpensesController> controller = m_controller;
    m_newCategoryDialog = new CategoryNameDialog(
        m_controller, trKey(u"expenses.newCategoryTitle"_s), trKey(u"expenses.create"_s),
        [self, controller](QString name) { return createAndChoose(self, controller, std::move(name)); },
        QString(), this);
    // The scanner stays paused: it is this dialog's to resume when it closes.
    FormDialog::present(m_newCategoryDialog);
}

// Static, with its parameters taken by value, so the coroutine frame owns all it needs and does
// not depend on a living dialog. The result tells whether the category was created, even if there
// is no dialog left to show it in.
QCoro::Task<bool> ExpenseDialog::createAndChoose(
    QPointer<ExpenseDialog> dialog, QPointer<ExpensesController> controller, QString name)
{
    if (!controller) {
        co_return false;
    }
    const std::optional<ExpenseCategory> created = co_await controller->createCategory(std::move(name));
    if (!created) {
        co_return false;
    }
    if (dialog) {
        // Works whichever comes first, the new id or the refreshed list. If the list already holds
        // the category, this render selects it; if not, the choice stays empty until the list
        // changes and the notifier renders again.
        dialog->m_categoryId = created->id;
        dialog->renderCategories();
    }
    co_return true;
}

FieldErrors ExpenseDialog::validate()
{
    // The keys are those the fields were registered under, which ties each result to its field.
    return {
        {kCategory, validateExpenseCategoryChoice(categoryId())},
        {kAmount, validateExpenseAmount(m_amount->text())},
        {kDescription, validateExpenseDescriptionField(m_description->text())},
        {kReceipt, validateReceiptRefField(m_receipt->text())},
    };
}

// Checks category and amount again while converting them to the values the controller takes, and
// reports a failure as a notice. Nothing of the dialog is used after the controller call has been
// awaited; its result is passed straight on.
QCoro::Task<bool> ExpenseDialog::save()
{
    const std::optional<QString> category = categoryId();
    if (!category) {
        refuse(u"expenses.selectCategory"_s);
        co_return false;
    }
    qint64 amount = 0;
    try {
        // The text is normalised before parsing. parseMoney reports bad input by throwing, which
        // becomes a notice here rather than leaving the coroutine as an exception.
        amount = parseMoney(normalizeAmountText(m_amount->text()));
    } catch (const AppException&) {
        refuse(u"expenses.amountInvalid"_s);
        co_return false;
    }
    // Amounts are whole numbers, so this refuses 0 and negatives and lets 1 through as the
    // smallest.
    if (amount < 1) {
        refuse(u"expenses.amountMustBePositive"_s);
        co_return false;
    }
    // The original expense goes along with the new values when editing; without one the same
    // values make a new expense.
    if (m_expense) {
        co_return co_await m_controller->editExpense(
            *m_expense, amount, *category, m_date, m_description->text(), paymentMethod(), m_receipt->text());
    }
    co_return co_await m_controller->addExpense(
        amount, *category, m_date, m_description->text(), paymentMethod(), m_receipt->text());
}

bool ExpenseDialog::eventFilter(QObject* watched, QEvent* event)
{
    // Enter in the description moves on to the next field rather than saving half a form.
    if (watched == m_description->lineEdit() && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            m_payment->setFocus(Qt::TabFocusReason);
            // Returning true swallows the key, so neither the line edit nor the dialog gets to act
            // on it.
            return true;
        }
    }
    return FormDialog::eventFilter(watched, event);
}

ExpenseDialog* openExpenseDialog(
    ExpensesController* controller, std::optional<Expense> expense, QWidget* parent)
{
    auto* dialog = new ExpenseDialog(controller, std::move(expense), parent);
    FormDialog::present(dialog);
    return dialog;
}

} // namespace zavod
