#pragma once

#include <QPointer>
#include <QProperty>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <vector>

class QLabel;

namespace zavod {

class AppButton;
class InventoryActionPanel;
class InventoryController;
class LabeledField;
class QuantityField;
class SelectedProductCard;
class SignedQtyText;
class StockSelection;
struct StockItem;

// The adjustment tab: choose an item, type the quantity counted and apply, which sets the item's
// stock to that count. Follows stock changes while shown, so the difference is measured against
// the stock as it is now.
class StockAdjustmentForm : public QWidget {
    Q_OBJECT
public:
    explicit StockAdjustmentForm(InventoryController& controller, QWidget* parent = nullptr);
    ~StockAdjustmentForm() override;

    StockSelection& selection() const { return *m_selection; }
    InventoryActionPanel* panel() const { return m_panel; }
    AppButton* selectButton() const { return m_select; }
    SelectedProductCard* card() const { return m_card; }
    QuantityField* countedField() const { return m_counted; }
    LabeledField* reasonField() const { return m_reason; }
    // "—" or the signed difference.
    QString differenceText() const;
    AppButton* applyButton() const { return m_apply; }
    bool isBusy() const { return m_busy; }

    // Chooses the item as the picker would: it becomes the selection, counted at its stock.
    void select(const StockItem& item);
    // Opens the picker (searched with `search`) and selects what is chosen.
    QCoro::Task<> pick(QString search = {});
    // What the apply button and Enter in the counted field do.
    QCoro::Task<> apply();

private:
    void render();
    void takePendingAdjustment();

    QPointer<InventoryController> m_controller;
    StockSelection* m_selection;
    InventoryActionPanel* m_panel;
    AppButton* m_select;
    QWidget* m_details;
    SelectedProductCard* m_card;
    QuantityField* m_counted;
    QLabel* m_differenceDash;
    SignedQtyText* m_difference;
    LabeledField* m_reason;
    AppButton* m_apply;
    bool m_busy = false;
    std::vector<QPropertyNotifier> m_watches;
};

} // namespace zavod
