#pragma once

#include "cafe/waiter.h"
#include "core/ui/form_dialog.h"

#include <QPointer>

namespace zavod {

class LabeledField;
class WaitersController;

// Sets a new password for a waiter, which signs him out of every phone.
class WaiterPasswordDialog : public FormDialog {
    Q_OBJECT
public:
    static constexpr int kFormWidth = 400;
    static inline const QString kPassword = QStringLiteral("password");

    WaiterPasswordDialog(WaitersController* controller, Waiter waiter, QWidget* parent);

    LabeledField* passwordField() const { return m_password; }

    // Opens the dialog over `parent`'s window; it deletes itself when closed.
    static void open(WaitersController* controller, Waiter waiter, QWidget* parent);

protected:
    FieldErrors validate() override;

private:
    QPointer<WaitersController> m_controller;
    Waiter m_waiter;
    LabeledField* m_password;
};

} // namespace zavod
