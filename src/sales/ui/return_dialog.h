#pragma once

#include "core/ui/form_dialog.h"
#include "sales/return_dialog_state.h"
#include "sales/sale.h"

#include <QList>
#include <QPointer>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QToolButton;

namespace zavod {

class ReturnQtyStepper;
class SalesHistoryController;
class SegmentedChoice;

// Takes goods of a stored sale back: a quantity and a restock choice per line that still has
// something left, the refund method and an optional reason. Its lines and the amounts refunded
// before come from the controller's open detail. Closes only when the return was stored.
class ReturnDialog : public FormDialog {
    Q_OBJECT
public:
    static constexpr int kFormWidth = 712;

    ReturnDialog(SalesHistoryController* controller, Sale sale, QWidget* parent);

    // Opens the dialog over `parent` with the barcode scanner paused until it has closed.
    static ReturnDialog* open(SalesHistoryController* controller, Sale sale, QWidget* parent);

    const ReturnDialogState& state() const { return m_state; }
    QToolButton* closeButton() const { return m_close; }
    ReturnQtyStepper* stepper(int line) const { return m_steppers.value(line); }
    QCheckBox* restockBox(int line) const { return m_restock.value(line); }
    QLabel* refundLabel(int line) const { return m_refunds.value(line); }
    QLabel* totalLabel() const { return m_total; }
    // Null when every line has already been returned.
    QLabel* nothingLeftLabel() const { return m_nothingLeft; }
    SegmentedChoice* methodChoice() const { return m_method; }
    // Null for a sale with a customer.
    QLabel* walkInNote() const { return m_walkInNote; }
    QPlainTextEdit* reasonEdit() const { return m_reason; }

private:
    QWidget* linesTable();
    // Keeps `qty` within the line's bounds and redraws what follows from it; the quantity kept.
    double changeQty(int line, double qty);
    void showAmounts();
    QCoro::Task<bool> save();

    QPointer<SalesHistoryController> m_controller;
    ReturnDialogState m_state;
    QToolButton* m_close;
    QList<ReturnQtyStepper*> m_steppers;
    QList<QCheckBox*> m_restock;
    QList<QLabel*> m_refunds;
    QLabel* m_total = nullptr;
    QLabel* m_nothingLeft = nullptr;
    SegmentedChoice* m_method = nullptr;
    QLabel* m_walkInNote = nullptr;
    QPlainTextEdit* m_reason = nullptr;
};

} // namespace zavod
