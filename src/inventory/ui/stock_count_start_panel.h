#pragma once

#include <QPointer>
#include <QProperty>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class QComboBox;

namespace zavod {

class AppButton;
class InventoryController;
class LabeledField;
class StockCountHistoryTable;

// What the start panel holds of its own while it is shown.
struct StockCountStartPanelState {
    std::optional<QString> categoryId; // none: all products
    QString notes;
    bool busy = false;
};

// Shown while no stock count runs: the card that starts one (scope, notes, start) above the
// history of past counts.
class StockCountStartPanel : public QWidget {
    Q_OBJECT
public:
    explicit StockCountStartPanel(InventoryController& controller, QWidget* parent = nullptr);

    const StockCountStartPanelState& state() const { return m_state; }
    QComboBox* scopeBox() const { return m_scope; }
    LabeledField* notesField() const { return m_notes; }
    AppButton* startButton() const { return m_start; }
    StockCountHistoryTable* history() const { return m_history; }

private:
    QCoro::Task<> start();
    void renderCategories();

    QPointer<InventoryController> m_controller;
    StockCountStartPanelState m_state;
    QComboBox* m_scope;
    LabeledField* m_notes;
    AppButton* m_start;
    StockCountHistoryTable* m_history;
    QPropertyNotifier m_categoriesWatch;
};

} // namespace zavod
