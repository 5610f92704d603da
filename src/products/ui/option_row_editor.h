#pragma once

#include "products/variations_editor_model.h"

#include <QPointer>
#include <QWidget>

class QLabel;

namespace zavod {

class FlowLayout;
class OptionValueInput;
class TooltipIconButton;

// One option of the variations section: its name, its values as chips (each with a menu to
// rename or move it and a mark to remove it), the field new values are typed or pasted into, and
// the buttons that move and remove the option. Every edit goes to the model; `sync` shows the
// model's row again, writing a field only when its text differs.
class OptionRowEditor : public QWidget {
    Q_OBJECT
public:
    OptionRowEditor(VariationsEditorModel* model, int optionKey, QWidget* parent = nullptr);

    int optionKey() const { return m_key; }
    void sync();

    OptionValueInput* nameField() const { return m_name; }
    OptionValueInput* valueField() const { return m_value; }
    TooltipIconButton* moveUpButton() const { return m_up; }
    TooltipIconButton* moveDownButton() const { return m_down; }
    TooltipIconButton* removeButton() const { return m_remove; }
    // The value chips, in order.
    QList<QWidget*> valueChips() const;
    // Hands what the value field holds to the model: on Enter, on a pasted list and when the
    // field loses the focus.
    void commitTypedValues(bool keepFocus);

private:
    void openValueMenu(int index, QWidget* chip);

    QPointer<VariationsEditorModel> m_model;
    int m_key;
    OptionValueInput* m_name;
    OptionValueInput* m_value;
    QWidget* m_chips;
    FlowLayout* m_chipFlow;
    TooltipIconButton* m_up;
    TooltipIconButton* m_down;
    TooltipIconButton* m_remove;
};

} // namespace zavod
