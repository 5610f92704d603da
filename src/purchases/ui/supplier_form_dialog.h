#pragma once

#include "core/ui/form_dialog.h"
#include "purchases/supplier.h"

#include <QPointer>

#include <optional>

class QPlainTextEdit;

namespace zavod {

class LabeledField;
class SuppliersController;

// Adds a supplier or edits one: name, phone, e-mail, address and notes, checked when the user
// saves. The controller checks the permission, trims and writes; the dialog closes only when it
// wrote and otherwise keeps everything typed.
class SupplierFormDialog : public FormDialog {
    Q_OBJECT
public:
    static constexpr int kFormWidth = 460;

    SupplierFormDialog(SuppliersController* controller, std::optional<Supplier> supplier, QWidget* parent);

    bool isNew() const { return !m_supplier; }
    LabeledField* nameField() const { return m_name; }
    LabeledField* phoneField() const { return m_phone; }
    LabeledField* emailField() const { return m_email; }
    LabeledField* addressField() const { return m_address; }
    LabeledField* notesField() const { return m_notesField; }
    QPlainTextEdit* notesEdit() const { return m_notes; }

protected:
    FieldErrors validate() override;
    // Enter in one of the one-line fields moves on to the next field instead of saving.
    void keyPressEvent(QKeyEvent* event) override;

private:
    QCoro::Task<bool> save();

    QPointer<SuppliersController> m_controller;
    std::optional<Supplier> m_supplier;
    LabeledField* m_name;
    LabeledField* m_phone;
    LabeledField* m_email;
    LabeledField* m_address;
    LabeledField* m_notesField;
    QPlainTextEdit* m_notes;
};

} // namespace zavod
