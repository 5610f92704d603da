#pragma once

#include "core/ui/form_dialog.h"
#include "products/category.h"

#include <QPointer>

#include <qcoro/qcorotask.h>

#include <optional>

namespace zavod {

class LabeledField;
class ProductsController;

// The product form's quick "New category": one name, created through the products controller.
// Closes with the created category; stays open with the name as typed when the create failed.
class ProductFormCategoryDialog : public FormDialog {
    Q_OBJECT
public:
    static constexpr int kFormWidth = 320;

    ProductFormCategoryDialog(ProductsController* controller, QWidget* parent);

    LabeledField* nameField() const { return m_name; }
    const std::optional<Category>& created() const { return m_created; }

protected:
    FieldErrors validate() override;

private:
    QCoro::Task<bool> save();

    QPointer<ProductsController> m_controller;
    LabeledField* m_name;
    std::optional<Category> m_created;
};

// Opens the dialog over `parent` and gives the category it created, or none when it was closed
// without one.
QCoro::Task<std::optional<Category>> showNewCategoryDialog(ProductsController* controller, QWidget* parent);

} // namespace zavod
