#pragma once

#include "core/ui/form_dialog.h"

#include <QPointer>

#include <qcoro/qcorotask.h>

class QWidget;

namespace zavod {

class CharacterFilter;
class LabeledField;
class PosController;

// Opens the cashier's shift from the till: asks for the cash float in the drawer (it may be 0)
// and opens the shift through the controller. Enter in the field submits; a click outside does
// nothing. Closes accepted once the shift is open; a refusal keeps it open.
class OpenShiftDialog : public FormDialog {
    Q_OBJECT
public:
    static constexpr int kContentWidth = 360;

    OpenShiftDialog(PosController& controller, QWidget* parent);

    LabeledField* cashField() const { return m_cash; }

protected:
    FieldErrors validate() override;

private:
    QCoro::Task<bool> save();

    QPointer<PosController> m_controller;
    LabeledField* m_cash;
};

// Shows the prompt with the scanner paused; true when a shift was opened.
QCoro::Task<bool> askOpenShift(PosController& controller, QWidget* parent = nullptr);

} // namespace zavod
