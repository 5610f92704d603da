#pragma once

#include "cafe/delivery_details_form.h"
#include "core/ui/form_dialog.h"

#include <QPointer>

#include <qcoro/qcorotask.h>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QWidget;

namespace zavod {

class LabeledField;
class PosController;

// The customer's name, phone, address and notes of the café cart or its saved order, and whether
// they are stored as a new customer (or, with a customer chosen, the address on that customer).
// The delivery form requires the phone. "Apply" checks the form and saves through the
// controller; the dialog closes only when that saved, keeping what was typed otherwise. A click
// outside does not close it.
class DeliveryDetailsDialog : public FormDialog {
    Q_OBJECT
public:
    static constexpr int kFormWidth = 440;

    DeliveryDetailsDialog(PosController& controller, bool requirePhone, QWidget* parent);

    LabeledField* nameField() const { return m_name; }
    LabeledField* phoneField() const { return m_phone; }
    QPlainTextEdit* addressEdit() const { return m_address; }
    QPlainTextEdit* notesEdit() const { return m_notes; }
    QCheckBox* saveBox() const { return m_save; }
    bool isDeliveryForm() const { return m_delivery; }
    // What the fields hold now.
    DeliveryDetailsForm form() const;

protected:
    FieldErrors validate() override;
    void showEvent(QShowEvent* event) override;

private:
    QCoro::Task<bool> save();

    QPointer<PosController> m_controller;
    bool m_delivery;
    bool m_customerSelected;
    LabeledField* m_name;
    LabeledField* m_phone;
    QPlainTextEdit* m_address;
    QPlainTextEdit* m_notes;
    QCheckBox* m_save;
};

// Shows the dialog over the active window with the scanner paused; whether the details were
// saved.
QCoro::Task<bool> showDeliveryDetailsDialog(
    PosController& controller, bool requirePhone, QWidget* parent = nullptr);

} // namespace zavod
