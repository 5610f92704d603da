#pragma once

#include "core/ui/form_dialog.h"
#include "products/category.h"

#include <QPointer>

#include <optional>

class QPlainTextEdit;

namespace zavod {

class LabeledField;
class ProductsController;

// Creates a category, or edits the name and description of one, through the products
// controller. Closes once the category was stored; stays open with its texts otherwise.
class CategoryFormDialog : public FormDialog {
    Q_OBJECT
public:
    static constexpr int kFormWidth = 380;
    static constexpr int kMaxNameLength = 60;
    static constexpr int kMaxDescriptionLength = 200;

    CategoryFormDialog(ProductsController* controller, std::optional<Category> category, QWidget* parent);
    // Opens the dialog over `parent`'s window; it deletes itself once closed.
    static CategoryFormDialog* open(
        ProductsController* controller, std::optional<Category> category, QWidget* parent);

    LabeledField* nameField() const { return m_name; }
    QPlainTextEdit* descriptionEdit() const { return m_description; }

protected:
    FieldErrors validate() override;

private:
    QCoro::Task<bool> save();

    QPointer<ProductsController> m_controller;
    std::optional<Category> m_category;
    LabeledField* m_name;
    LabeledField* m_descriptionField;
    QPlainTextEdit* m_description;
};

} // namespace zavod
