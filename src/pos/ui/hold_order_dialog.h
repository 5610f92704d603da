#pragma once

#include "core/ui/form_dialog.h"

#include <QString>

#include <qcoro/qcorotask.h>

class QWidget;

namespace zavod {

class LabeledField;
class PosController;

// Asks for the label a cart is parked under, proposing "Order HH:mm". Enter in the field or the
// hold button closes it accepted once the label is not blank; a click outside closes it. The
// hold itself runs after it has closed.
class HoldOrderDialog : public FormDialog {
    Q_OBJECT
public:
    static constexpr int kContentWidth = 360;

    explicit HoldOrderDialog(QWidget* parent);

    LabeledField* labelField() const { return m_label; }
    // The label trimmed, as accepted.
    QString label() const;

protected:
    FieldErrors validate() override;

private:
    LabeledField* m_label;
};

// Shows the dialog with the scanner paused, then holds the cart under the accepted label.
QCoro::Task<> openHoldOrderDialog(PosController& controller, QWidget* parent = nullptr);

} // namespace zavod
