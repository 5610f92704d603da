#pragma once

#include "core/ui/form_dialog.h"
#include "sales/sale.h"
#include "sales/void_sale_dialog_state.h"

#include <QPointer>

class QLabel;
class QPlainTextEdit;

namespace zavod {

class SalesHistoryController;

// Asks why a stored sale is being voided and voids it. Closes only when the sale was voided.
class VoidSaleDialog : public FormDialog {
    Q_OBJECT
public:
    static constexpr int kFormWidth = 392;

    VoidSaleDialog(SalesHistoryController* controller, Sale sale, QWidget* parent);

    // Opens the dialog over `parent` with the barcode scanner paused until it has closed.
    static VoidSaleDialog* open(SalesHistoryController* controller, Sale sale, QWidget* parent);

    const VoidSaleDialogState& state() const { return m_state; }
    QLabel* warningLabel() const { return m_warning; }
    QPlainTextEdit* reasonEdit() const { return m_reason; }

protected:
    // The reason is required: said under its field before anything is written.
    FieldErrors validate() override;

private:
    QCoro::Task<bool> save();

    QPointer<SalesHistoryController> m_controller;
    VoidSaleDialogState m_state;
    QLabel* m_warning;
    QPlainTextEdit* m_reason;
};

} // namespace zavod
