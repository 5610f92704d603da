/*
 * Asks for the new text of one variation value and hands it to the editor model, which accepts or
 * refuses it. The value is addressed by option key and index, both fixed when the dialog is built.
 * The model is held by QPointer, as it may go away while the dialog is open.
 */
#include "products/ui/rename_variation_value_dialog.h"

#include "core/translations.h"
#include "core/ui/labeled_field.h"
#include "products/variations_editor_model.h"

#include <QVBoxLayout>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

constexpr int kWidth = 360;
const QString kValueField = u"value"_s;

} // namespace

RenameVariationValueDialog::RenameVariationValueDialog(
    VariationsEditorModel* model, int optionKey, int index, QWidget* parent)
    : FormDialog(trKey(u"products.variations.renameValueTitle"_s), parent)
    , m_model(model)
    , m_optionKey(optionKey)
    , m_index(index)
{
    QVBoxLayout* column = addForm(kWidth, 8);
    m_value = registerField(kValueField, new LabeledField(trKey(u"variants.values"_s)));
    m_value->setHelper(trKey(u"products.variations.renameValueHelp"_s));
    m_value->setDirectionFollowsText(true);
    // With no model, an unknown option or an index out of range, the field simply starts empty.
    if (const OptionRow* option = model ? model->optionRow(optionKey) : nullptr;
        option && index >= 0 && index < option->values.size()) {
        m_value->setText(option->values[index]);
    }
    column->addWidget(m_value);
    addButtonRow(trKey(u"products.form.save"_s), trKey(u"products.form.cancel"_s));
    setSave(model, [this]() -> QCoro::Task<bool> {
        if (!m_model) {
            co_return false;
        }
        // An empty result means the rename was done; otherwise it holds the message to show.
        if (const std::optional<QString> refusal
            = m_model->renameValue(m_optionKey, m_index, m_value->text())) {
            showRefusal(kValueField, *refusal);
            co_return false;
        }
        co_return true;
    });
    reserveMessageSpace(1);
}

} // namespace zavod
