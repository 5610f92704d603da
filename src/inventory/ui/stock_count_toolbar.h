#pragma once

#include <QPointer>
#include <QProperty>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <vector>

class QLabel;

namespace zavod {

class AppButton;
class InventoryController;

// The head of the count view: what runs since when and over how many lines, with the ways to end
// the count (cancel after a confirmation, complete with the choice of reconciling).
class StockCountToolbar : public QWidget {
    Q_OBJECT
public:
    explicit StockCountToolbar(InventoryController& controller, QWidget* parent = nullptr);

    QLabel* titleLabel() const { return m_title; }
    QLabel* summaryLabel() const { return m_summary; }
    AppButton* cancelButton() const { return m_cancel; }
    AppButton* completeButton() const { return m_complete; }

private:
    void render();
    QCoro::Task<> askCancel();
    QCoro::Task<> askComplete();

    QPointer<InventoryController> m_controller;
    QLabel* m_title;
    QLabel* m_summary;
    AppButton* m_cancel;
    AppButton* m_complete;
    std::vector<QPropertyNotifier> m_watches;
};

} // namespace zavod
