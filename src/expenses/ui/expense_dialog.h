#pragma once

#include "core/ui/form_dialog.h"
#include "expenses/expense.h"
#include "expenses/ui/category_name_dialog.h"

#include <QDateTime>
#include <QPointer>
#include <QProperty>

#include <optional>

class QComboBox;
class QToolButton;

namespace zavod {

class AppButton;
class ExpensesController;
class LabeledField;

// Records a new expense or edits one: category (with a button that creates one on the spot),
// amount, description, how it was paid, the date and a receipt reference. The fields are
// checked when the user saves; the controller checks the permission and writes, and the dialog
// closes only when it did.
class ExpenseDialog : public FormDialog {
    Q_OBJECT
public:
    static constexpr int kFormWidth = 460;

    ExpenseDialog(ExpensesController* controller, std::optional<Expense> expense, QWidget* parent);

    bool isNew() const { return !m_expense; }
    LabeledField* categoryField() const { return m_category; }
    QComboBox* categoryChoice() const { return m_categoryChoice; }
    QToolButton* newCategoryButton() const { return m_newCategory; }
    LabeledField* amountField() const { return m_amount; }
    LabeledField* descriptionField() const { return m_description; }
    QComboBox* paymentChoice() const { return m_payment; }
    AppButton* dateButton() const { return m_dateButton; }
    LabeledField* receiptField() const { return m_receipt; }
    // The new-category dialog while it is open.
    CategoryNameDialog* newCategoryDialog() const { return m_newCategoryDialog; }

    // The chosen category, only while it is among the active categories offered.
    std::optional<QString> categoryId() const;
    QString paymentMethod() const;
    // The expense date, local time.
    QDateTime date() const { return m_date; }

    // Asks for a day (1 January 2000 to tomorrow) through the dialog service; the time of day is
    // kept, seconds dropped.
    QCoro::Task<> pickDate();
    // Opens the new-category dialog; the category it creates is chosen once the list holds it.
    void addCategory();

protected:
    FieldErrors validate() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QCoro::Task<bool> save();
    void renderCategories();
    void renderDate();
    static QCoro::Task<bool> createAndChoose(
        QPointer<ExpenseDialog> dialog, QPointer<ExpensesController> controller, QString name);

    QPointer<ExpensesController> m_controller;
    std::optional<Expense> m_expense;
    LabeledField* m_category;
    QComboBox* m_categoryChoice;
    QToolButton* m_newCategory;
    LabeledField* m_amount;
    LabeledField* m_description;
    QComboBox* m_payment;
    AppButton* m_dateButton;
    LabeledField* m_receipt;
    QPointer<CategoryNameDialog> m_newCategoryDialog;
    // The category wanted, which the drop-down shows once it is offered.
    std::optional<QString> m_categoryId;
    QDateTime m_date;
    QPropertyNotifier m_categoriesWatch;
    bool m_rendering = false;
};

// Opens the dialog over `parent` with the barcode scanner paused until it has closed, however it
// closes (an inner new-category dialog closing does not resume it).
ExpenseDialog* openExpenseDialog(
    ExpensesController* controller, std::optional<Expense> expense, QWidget* parent);

} // namespace zavod
