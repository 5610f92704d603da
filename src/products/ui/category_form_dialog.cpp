/*
 * Builds a two-field form that either creates a category or updates a copy of an existing one,
 * depending on whether m_category is set. The constructor registers the fields and hands save() to
 * the base dialog. validate() reports its errors under the same keys the fields were registered
 * with. save() returns whether the controller stored the category.
 */
#include "products/ui/category_form_dialog.h"

#include "core/clock.h"
#include "core/translations.h"
#include "core/ui/labeled_field.h"
#include "core/validators.h"
#include "products/products_controller.h"

#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

// These keys tie each registered field to its entry in validate(), so both places must use the
// same one.
const QString kName = u"name"_s;
const QString kDescription = u"description"_s;
constexpr int kFieldGap = 12;
constexpr int kDescriptionHeight = 88;

} // namespace

CategoryFormDialog::CategoryFormDialog(
    ProductsController* controller, std::optional<Category> category, QWidget* parent)
    : FormDialog(
        trKey(category ? u"products.categoryForm.editTitle"_s : u"products.categoryForm.newTitle"_s), parent)
    , m_controller(controller)
    , m_category(std::move(category))
{
    QVBoxLayout* column = addForm(kFormWidth, kFieldGap);
    m_name = registerField(kName, new LabeledField(trKey(u"products.categoryForm.nameLabel"_s)));
    m_name->setDirectionFollowsText(true);
    m_description = new QPlainTextEdit;
    m_description->setFixedHeight(kDescriptionHeight);
    // Tab moves on to the next control instead of typing a tab character into the description.
    m_description->setTabChangesFocus(true);
    m_descriptionField = registerField(kDescription,
        new LabeledField(trKey(u"products.categoryForm.descriptionLabel"_s), m_description, nullptr));
    if (m_category) {
        m_name->setText(m_category->name);
        m_description->setPlainText(m_category->description.value_or(QString()));
    }
    column->addWidget(m_name);
    column->addWidget(m_descriptionField);
    addButtonRow(trKey(m_category ? u"products.categoryForm.save"_s : u"products.categoryForm.create"_s),
        trKey(u"products.categoryForm.cancel"_s));
    setSave(controller, [this] { return save(); });
}

CategoryFormDialog* CategoryFormDialog::open(
    ProductsController* controller, std::optional<Category> category, QWidget* parent)
{
    auto* dialog = new CategoryFormDialog(controller, std::move(category), parent);
    present(dialog);
    return dialog;
}

// The length of the name is checked only when the required check passed, so the name has at most
// one error. Both keys are returned each time, with an empty value for a field without an error.
FieldErrors CategoryFormDialog::validate()
{
    const QString nameLabel = trKey(u"products.newCategory.nameLabel"_s);
    std::optional<QString> nameError = validateRequired(m_name->text(), nameLabel);
    if (!nameError) {
        nameError = validateMaxLength(m_name->text(), kMaxNameLength, nameLabel);
    }
    return FieldErrors{
        {kName, nameError},
        {kDescription,
            validateMaxLength(m_description->toPlainText(), kMaxDescriptionLength,
                trKey(u"products.categoryForm.descriptionLabel"_s))},
    };
}

QCoro::Task<bool> CategoryFormDialog::save()
{
    // The members are read into locals before the first co_await, and nothing after it touches the
    // dialog, which may be closed by then.
    QPointer<ProductsController> controller = m_controller;
    if (!controller) {
        co_return false;
    }
    const QString name = m_name->text();
    const QString description = m_description->toPlainText();
    if (!m_category) {
        const std::optional<Category> stored
            = co_await controller->categories().createCategory(name, description);
        co_return stored.has_value();
    }
    // Starting from a copy keeps the fields this form doesn't edit. m_category itself stays as it
    // was, so a failed save can be tried again.
    Category updated = *m_category;
    updated.name = name.trimmed();
    const QString trimmed = description.trimmed();
    // A description of only spaces is stored as none, and "  Tea " becomes "Tea".
    updated.description = trimmed.isEmpty() ? std::nullopt : std::optional(trimmed);
    updated.updatedAt = Clock::current().now().toUTC();
    co_return co_await controller->categories().updateCategory(updated);
}

} // namespace zavod
