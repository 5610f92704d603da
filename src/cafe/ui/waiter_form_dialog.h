#pragma once

#include "cafe/waiter.h"
#include "cafe/waiter_form_state.h"
#include "core/ui/form_dialog.h"

#include <QHash>
#include <QPointer>

#include <optional>

class QAction;
class QCheckBox;
class QLabel;
class QPushButton;

namespace zavod {

class GlyphView;
class LabeledField;
class WaitersController;

// Creates a waiter or edits one: full name, user name, phone, a password for a new waiter, the
// sign-in PIN with its set, change, remove and undo states, and the seven permissions. The
// scanner is paused while it is open.
class WaiterFormDialog : public FormDialog {
    Q_OBJECT
public:
    static constexpr int kFormWidth = 480;

    WaiterFormDialog(WaitersController* controller, std::optional<Waiter> waiter, QWidget* parent);

    const WaiterFormState& state() const { return m_state; }
    LabeledField* fullNameField() const { return m_fullName; }
    LabeledField* usernameField() const { return m_username; }
    LabeledField* phoneField() const { return m_phone; }
    // Null for an existing waiter.
    LabeledField* passwordField() const { return m_password; }
    LabeledField* pinField() const { return m_pin; }
    QAction* pinEye() const { return m_pinEye; }
    // Null for a new waiter.
    QLabel* pinStatus() const { return m_pinStatus; }
    // Null unless the waiter has a PIN.
    QPushButton* removePinButton() const { return m_removePin; }
    QCheckBox* permissionBox(WaiterPermission permission) const
    {
        return m_permissionBoxes.value(permission);
    }

    // Opens the form over `parent`'s window; it deletes itself when closed.
    static void open(WaitersController* controller, std::optional<Waiter> waiter, QWidget* parent);

protected:
    FieldErrors validate() override;

private:
    // The typed texts into the state.
    void readFields();
    void renderPinState();

    QPointer<WaitersController> m_controller;
    WaiterFormState m_state;
    LabeledField* m_fullName;
    LabeledField* m_username;
    LabeledField* m_phone;
    LabeledField* m_password = nullptr;
    LabeledField* m_pin;
    QAction* m_pinEye;
    GlyphView* m_pinIcon = nullptr;
    QLabel* m_pinStatus = nullptr;
    QPushButton* m_removePin = nullptr;
    QHash<WaiterPermission, QCheckBox*> m_permissionBoxes;
};

} // namespace zavod
