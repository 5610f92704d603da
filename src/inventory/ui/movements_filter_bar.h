#pragma once

#include <QPointer>
#include <QProperty>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <vector>

class QComboBox;

namespace zavod {

class AppButton;
class InventoryController;

// What narrows the stock journal: the movement type, one stock item (chosen in the picker) and a
// range of days, with a button that clears all three.
class MovementsFilterBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTypeWidth = 190;
    static constexpr int kItemButtonWidth = 260;

    explicit MovementsFilterBar(InventoryController& controller, QWidget* parent = nullptr);

    QComboBox* typeChoice() const { return m_type; }
    AppButton* itemButton() const { return m_item; }
    AppButton* dateButton() const { return m_date; }
    AppButton* clearButton() const { return m_clear; }

    QCoro::Task<> pickItem();

private:
    void render();

    QPointer<InventoryController> m_controller;
    QComboBox* m_type;
    AppButton* m_item;
    AppButton* m_date;
    AppButton* m_clear;
    std::vector<QPropertyNotifier> m_watches;
    bool m_rendering = false;
};

} // namespace zavod
