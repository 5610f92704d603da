#pragma once

#include "cafe/cafe_table.h"
#include "cafe/table_form_state.h"
#include "core/ui/form_dialog.h"

#include <QPointer>

#include <optional>

namespace zavod {

class LabeledField;
class TablesController;

// Adds a table or edits one: name (focused, at most 40 characters), area, and seats and position
// side by side. The dialog closes once the controller stored the table; a refusal leaves it open
// with what was typed. A tap outside does not close it.
class TableFormDialog : public FormDialog {
    Q_OBJECT
public:
    static constexpr int kFormWidth = 380;

    TableFormDialog(TablesController* controller, std::optional<CafeTable> table, QWidget* parent);

    const TableFormState& state() const { return m_state; }
    LabeledField* nameField() const { return m_name; }
    LabeledField* areaField() const { return m_area; }
    LabeledField* seatsField() const { return m_seats; }
    LabeledField* positionField() const { return m_position; }

    // Opens the form over `parent`'s window; it deletes itself when closed.
    static TableFormDialog* open(
        TablesController* controller, std::optional<CafeTable> table, QWidget* parent);

protected:
    FieldErrors validate() override;

private:
    void readFields();

    QPointer<TablesController> m_controller;
    TableFormState m_state;
    LabeledField* m_name;
    LabeledField* m_area;
    LabeledField* m_seats;
    LabeledField* m_position;
};

// Adds a numbered series of tables: prefix, first number and count on one row, area and seats
// on the next. Closes with any number created (the controller tells it), stays open after a
// refusal.
class QuickAddTablesDialog : public FormDialog {
    Q_OBJECT
public:
    static constexpr int kFormWidth = 420;

    QuickAddTablesDialog(TablesController* controller, QWidget* parent);

    const QuickAddTablesState& state() const { return m_state; }
    LabeledField* field(const QString& name) const { return FormDialog::field(name); }

    static QuickAddTablesDialog* open(TablesController* controller, QWidget* parent);

protected:
    FieldErrors validate() override;

private:
    void readFields();

    QPointer<TablesController> m_controller;
    QuickAddTablesState m_state;
};

} // namespace zavod
