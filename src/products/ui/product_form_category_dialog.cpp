/*
 * Asks for one category name, creates the category through the products controller and passes it
 * to the coroutine that opened the dialog. validate() demands a name, save() keeps the result in
 * m_created, and showNewCategoryDialog() copies it out once the wait is over.
 */
#include "products/ui/product_form_category_dialog.h"

#include "core/translations.h"
#include "core/ui/labeled_field.h"
#include "core/validators.h"
#include "products/products_controller.h"

#include <QVBoxLayout>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

const QString kName = u"name"_s;

} // namespace

ProductFormCategoryDialog::ProductFormCategoryDialog(ProductsController* controller, QWidget* parent)
    : FormDialog(trKey(u"products.newCategory.title"_s), parent)
    , m_controller(controller)
{
    QVBoxLayout* column = addForm(kFormWidth, 12);
    m_name = registerField(kName, new LabeledField(trKey(u"products.newCategory.nameLabel"_s)));
    m_name->setDirectionFollowsText(true);
    column->addWidget(m_name);
    addButtonRow(trKey(u"products.newCategory.create"_s), trKey(u"products.newCategory.cancel"_s));
    setSave(controller, [this] { return save(); });
}

FieldErrors ProductFormCategoryDialog::validate()
{
    return {{kName, validateRequired(m_name->text(), trKey(u"products.newCategory.nameLabel"_s))}};
}

QCoro::Task<bool> ProductFormCategoryDialog::save()
{
    // The dialog can be destroyed while the create is awaited, so a guarded pointer is taken
    // beforehand and checked before m_created is written.
    QPointer<ProductFormCategoryDialog> self(this);
    QPointer<ProductsController> controller = m_controller;
    if (!controller) {
        co_return false;
    }
    std::optional<Category> created
        = co_await controller->categories().createCategory(m_name->text(), std::nullopt);
    if (!self || !created) {
        co_return false;
    }
    m_created = std::move(created);
    co_return true;
}

QCoro::Task<std::optional<Category>> showNewCategoryDialog(ProductsController* controller, QWidget* parent)
{
    QPointer<ProductFormCategoryDialog> dialog = new ProductFormCategoryDialog(controller, parent);
    co_await awaitDialog(dialog.data());
    std::optional<Category> created;
    // The dialog may have been destroyed during the wait, for instance with its parent; the answer
    // is then none. Otherwise the category is copied before the dialog is scheduled for deletion.
    if (dialog) {
        created = dialog->created();
        dialog->deleteLater();
    }
    co_return created;
}

} // namespace zavod
