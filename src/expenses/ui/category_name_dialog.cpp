/*
 * Lets the user type one category name and hands it to a submit function given at construction, so
 * the same dialog serves creating and renaming. The two submit builders wrap a guarded controller
 * pointer, and for a rename the category as well; on save the dialog runs the submit with the
 * current text, and its true or false decides whether the dialog closes.
 */
#include "expenses/ui/category_name_dialog.h"

#include "core/translations.h"
#include "core/ui/app_button.h"
#include "core/ui/labeled_field.h"
#include "expenses/expense_rules.h"
#include "expenses/expenses_controller.h"

#include <QLineEdit>
#include <QVBoxLayout>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

const QString kName = u"name"_s;

// Takes its arguments by value so that the coroutine frame owns them across the wait. A controller
// already destroyed gives false, the same answer as a refused write.
QCoro::Task<bool> createThrough(QPointer<ExpensesController> controller, QString name)
{
    if (!controller) {
        co_return false;
    }
    // An empty optional means nothing was stored, so it becomes false.
    const std::optional<ExpenseCategory> created = co_await controller->createCategory(std::move(name));
    co_return created.has_value();
}

QCoro::Task<bool> renameThrough(
    QPointer<ExpensesController> controller, ExpenseCategory category, QString name)
{
    if (!controller) {
        co_return false;
    }
    co_return co_await controller->renameCategory(std::move(category), std::move(name));
}

} // namespace

CategoryNameDialog::CategoryNameDialog(ExpensesController* controller, const QString& title,
    const QString& confirmLabel, CategoryNameSubmit submit, const QString& initialName, QWidget* parent)
    : FormDialog(title, parent)
    , m_submit(std::move(submit))
{
    QVBoxLayout* column = addForm(kFieldWidth, 12);
    m_name = registerField(kName, new LabeledField(trKey(u"expenses.categoryNameLabel"_s)));
    m_name->setHint(trKey(u"expenses.categoryNameHint"_s));
    m_name->setDirectionFollowsText(true);
    m_name->lineEdit()->setMaxLength(kMaxExpenseCategoryNameLength);
    m_name->setText(initialName);
    column->addWidget(m_name);
    addButtonRow(confirmLabel, trKey(u"expenses.cancel"_s));
    primaryButton()->setGlyph(IconGlyph::check);
    // The text is read at each save, so a second try after a refusal sends the corrected name.
    setSave(controller, [this] { return m_submit(m_name->text()); });
}

CategoryNameSubmit CategoryNameDialog::createSubmit(QPointer<ExpensesController> controller)
{
    // A plain lambda that starts a coroutine: the captures of a coroutine lambda would stay in the
    // closure and be lost if it were destroyed during the wait.
    return [controller](QString name) { return createThrough(controller, std::move(name)); };
}

CategoryNameSubmit CategoryNameDialog::renameSubmit(
    QPointer<ExpensesController> controller, ExpenseCategory category)
{
    // The category is copied on each call, not moved out, so the submit can run again after a
    // refusal.
    return
        [controller, category](QString name) { return renameThrough(controller, category, std::move(name)); };
}

CategoryNameDialog* showCategoryNameDialog(ExpensesController* controller, const QString& title,
    const QString& confirmLabel, CategoryNameSubmit submit, const QString& initialName, QWidget* parent)
{
    auto* dialog
        = new CategoryNameDialog(controller, title, confirmLabel, std::move(submit), initialName, parent);
    FormDialog::present(dialog);
    return dialog;
}

} // namespace zavod
