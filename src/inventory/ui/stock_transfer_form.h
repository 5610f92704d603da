/*
 * Declares the transfer form, whose state is the selected item, the text in its fields and a busy
 * flag; what is shown follows from these in one private redraw. The two public coroutines can be
 * driven directly as well as from the buttons.
 */
#pragma once

#include <QPointer>
#include <QProperty>
#include <QWidget>

#include <qcoro/qcorotask.h>

namespace zavod {

class AppButton;
class InventoryActionPanel;
class InventoryController;
class LabeledField;
class QuantityField;
class SelectedProductCard;
class StockSelection;
struct StockItem;

// The transfer tab: choose an item, the quantity and the two places it moves between, and record
// the move. The places stay filled for the next transfer.
class StockTransferForm : public QWidget {
    Q_OBJECT
public:
    explicit StockTransferForm(InventoryController& controller, QWidget* parent = nullptr);
    ~StockTransferForm() override;

    // The selection is a child object of the form, so the reference is valid only while the form
    // exists.
    StockSelection& selection() const { return *m_selection; }
    InventoryActionPanel* panel() const { return m_panel; }
    AppButton* selectButton() const { return m_select; }
    SelectedProductCard* card() const { return m_card; }
    QuantityField* quantityField() const { return m_quantity; }
    LabeledField* fromField() const { return m_from; }
    LabeledField* toField() const { return m_to; }
    LabeledField* notesField() const { return m_notes; }
    AppButton* submitButton() const { return m_submit; }
    bool isBusy() const { return m_busy; }

    QCoro::Task<> pick();
    // Does nothing without a selected item or while an earlier transfer is still running.
    QCoro::Task<> submit();

private:
    void render();

    // Weak, because the form does not own the controller and may outlive it.
    QPointer<InventoryController> m_controller;
    StockSelection* m_selection;
    InventoryActionPanel* m_panel;
    AppButton* m_select;
    QWidget* m_details;
    SelectedProductCard* m_card;
    QuantityField* m_quantity;
    LabeledField* m_from;
    LabeledField* m_to;
    LabeledField* m_notes;
    AppButton* m_submit;
    // True from the sending of a transfer until its result is back; the refresh that follows a
    // success is not covered.
    bool m_busy = false;
    // As a member it is destroyed before the QWidget base deletes the child objects, so the
    // selection's end cannot trigger a redraw of a half-destroyed form.
    QPropertyNotifier m_selectionWatch;
};

} // namespace zavod
