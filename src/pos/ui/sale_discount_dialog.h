#pragma once

#include "core/ui/form_dialog.h"
#include "pos/sale_discount_form.h"

#include <QPointer>
#include <QProperty>

#include <qcoro/qcorotask.h>

class QAction;
class QLabel;
class QWidget;

namespace zavod {

class AppButton;
class LabeledField;
class PosController;
class SegmentedChoice;

// A discount on the whole sale, typed as an amount or as a percentage of the cart after line
// discounts; only the resulting amount is kept. "Apply" (or Enter) sets it through the controller
// and closes, a refusal is an error notification and keeps the dialog open; "Remove" clears the
// discount without asking for a permission. A click outside closes it.
class SaleDiscountDialog : public FormDialog {
    Q_OBJECT
public:
    static constexpr int kContentWidth = 360;

    SaleDiscountDialog(PosController& controller, QWidget* parent);

    SegmentedChoice* modeChoice() const { return m_mode; }
    LabeledField* valueField() const { return m_value; }
    QLabel* subtotalLine() const { return m_subtotal; }
    AppButton* removeButton() const { return m_remove; }
    SaleDiscountMode mode() const;
    void setMode(SaleDiscountMode mode);

protected:
    FieldErrors validate() override;

private:
    SaleDiscountForm form() const;
    void showMode();
    void updateSubtotal();
    void removeDiscount();
    QCoro::Task<bool> save();

    QPointer<PosController> m_controller;
    SegmentedChoice* m_mode;
    LabeledField* m_value;
    QAction* m_icon;
    QLabel* m_subtotal;
    AppButton* m_remove;
    QPropertyNotifier m_cartWatch;
};

// Shows the dialog with the scanner paused.
QCoro::Task<> openSaleDiscountDialog(PosController& controller, QWidget* parent = nullptr);

} // namespace zavod
