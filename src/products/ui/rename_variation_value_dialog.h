#pragma once

#include "core/ui/form_dialog.h"
#include "products/variations_editor_model.h"

#include <QPointer>

namespace zavod {

class LabeledField;

// Renames one value of an option; the rows that carry it are re-spelled with it. A refusal (an
// empty text, a value the option holds already) stays under the field.
class RenameVariationValueDialog : public FormDialog {
    Q_OBJECT
public:
    RenameVariationValueDialog(VariationsEditorModel* model, int optionKey, int index, QWidget* parent);

    LabeledField* valueField() const { return m_value; }

private:
    QPointer<VariationsEditorModel> m_model;
    int m_optionKey;
    int m_index;
    LabeledField* m_value;
};

} // namespace zavod
