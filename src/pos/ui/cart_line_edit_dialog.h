#pragma once

#include "core/ui/form_dialog.h"
#include "pos/line_edit_form.h"
#include "sales/cart_line.h"

#include <QPointer>

#include <qcoro/qcorotask.h>

class QLabel;
class QWidget;

namespace zavod {

class LabeledField;
class PosController;

// Edits one cart line: its quantity, unit price and, for a user who may discount, its discount,
// in café mode its note, with the line's unit cost for reference. Enter in a field or "Apply"
// changes the line through the controller and closes; a refusal is an error notification and
// keeps the dialog open. A click outside closes it.
class CartLineEditDialog : public FormDialog {
    Q_OBJECT
public:
    static constexpr int kContentWidth = 380;

    CartLineEditDialog(PosController& controller, int index, CartLine line, QWidget* parent);

    LabeledField* quantityField() const { return m_quantity; }
    LabeledField* priceField() const { return m_price; }
    LabeledField* discountField() const { return m_discount; }
    QLabel* costLine() const { return m_cost; }
    // Null outside café mode.
    LabeledField* noteField() const { return m_note; }
    // What the fields hold now.
    LineEditForm form() const;

protected:
    FieldErrors validate() override;

private:
    QCoro::Task<bool> save();

    QPointer<PosController> m_controller;
    int m_index;
    CartLine m_line;
    bool m_canDiscount;
    LabeledField* m_quantity;
    LabeledField* m_price;
    LabeledField* m_discount;
    QLabel* m_cost;
    bool m_cafe;
    LabeledField* m_note = nullptr;
};

// Shows the editor for the cart line at `index` with the scanner paused; nothing for an index
// outside the cart.
QCoro::Task<> openCartLineEditor(PosController& controller, int index, QWidget* parent = nullptr);

} // namespace zavod
