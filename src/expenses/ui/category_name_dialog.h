#pragma once

#include "core/ui/form_dialog.h"
#include "expenses/expense.h"

#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>

namespace zavod {

class ExpensesController;
class LabeledField;

// Gives true when the name was stored; false keeps the dialog open with the text as typed.
using CategoryNameSubmit = std::function<QCoro::Task<bool>(QString)>;

// One category name to type, for a new category or a rename: the field reads in the direction
// of its text, takes at most 60 characters, and Enter submits as the confirm button does. The
// dialog closes only when the submit succeeded.
class CategoryNameDialog : public FormDialog {
    Q_OBJECT
public:
    static constexpr int kFieldWidth = 360;

    CategoryNameDialog(ExpensesController* controller, const QString& title, const QString& confirmLabel,
        CategoryNameSubmit submit, const QString& initialName, QWidget* parent);

    LabeledField* nameField() const { return m_name; }

    // The submits of the categories tab: a new category, or a rename of `category`.
    static CategoryNameSubmit createSubmit(QPointer<ExpensesController> controller);
    static CategoryNameSubmit renameSubmit(QPointer<ExpensesController> controller, ExpenseCategory category);

private:
    LabeledField* m_name;
    CategoryNameSubmit m_submit;
};

// Opens the dialog over `parent`, with the barcode scanner paused until it has closed, however
// it closes.
CategoryNameDialog* showCategoryNameDialog(ExpensesController* controller, const QString& title,
    const QString& confirmLabel, CategoryNameSubmit submit, const QString& initialName, QWidget* parent);

} // namespace zavod
