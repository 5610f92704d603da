/*
 * Declares the damage write-off form as a widget with two awaitable actions, pick() and submit(),
 * accessors to its parts and a private render() that brings those parts in line with the current
 * state.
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

// The damage tab: choose an item, the quantity lost and why, and write it off the stock.
class DamageWriteOffForm : public QWidget {
    Q_OBJECT
public:
    explicit DamageWriteOffForm(InventoryController& controller, QWidget* parent = nullptr);
    ~DamageWriteOffForm() override;

    StockSelection& selection() const { return *m_selection; }
    InventoryActionPanel* panel() const { return m_panel; }
    AppButton* selectButton() const { return m_select; }
    SelectedProductCard* card() const { return m_card; }
    QuantityField* quantityField() const { return m_quantity; }
    LabeledField* reasonField() const { return m_reason; }
    AppButton* submitButton() const { return m_submit; }
    bool isBusy() const { return m_busy; }

    QCoro::Task<> pick();
    QCoro::Task<> submit();

private:
    void render();

    // Does not own the controller and turns null when that is destroyed; submit() then does
    // nothing.
    QPointer<InventoryController> m_controller;
    StockSelection* m_selection;
    InventoryActionPanel* m_panel;
    AppButton* m_select;
    QWidget* m_details;
    SelectedProductCard* m_card;
    QuantityField* m_quantity;
    LabeledField* m_reason;
    AppButton* m_submit;
    // Set by submit() before it waits for the write-off and cleared once the answer is in.
    bool m_busy = false;
    // Must live as long as the form: destroying the notifier unregisters its callback, and a new
    // selection would no longer redraw the form.
    QPropertyNotifier m_selectionWatch;
};

} // namespace zavod
